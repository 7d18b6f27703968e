#pragma once

#include <QIcon>
#include <QWidget>

#include <optional>

#include "core/common/StatusLevel.h"

namespace zentrol {

// One row of a ranked list of apps: name, figure at the trailing edge and,
// behind both, a soft bar as long as the figure's share of the list's
// largest and coloured by its level. Clickable when asked to be.
class BarRow : public QWidget {
    Q_OBJECT
public:
    explicit BarRow(QWidget* parent = nullptr);

    // `icon`: the process's icon, drawn as the stand-in when empty; none
    // draws no icon (a recorded app).
    void set(const QString& name, const QString& valueText, double fraction, StatusLevel level, bool highlighted,
             std::optional<QIcon> icon = std::nullopt);
    void setClickable(bool clickable, bool hoverFill);
    const QString& name() const { return name_; }
    const QString& valueText() const { return value_; }
    double fraction() const { return fraction_; }
    StatusLevel level() const { return level_; }
    bool isHighlighted() const { return highlighted_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    QString name_;
    QString value_;
    double fraction_ = 0;
    StatusLevel level_ = StatusLevel::normal;
    bool highlighted_ = false;
    std::optional<QIcon> icon_;
    bool clickable_ = false;
    bool hoverFill_ = false;
    bool hovered_ = false;
};

}  // namespace zentrol
