#pragma once

#include <QWidget>

namespace zentrol {

// A small capsule label, in the accent's colours when tinted, neutral
// otherwise, with an optional symbol before the text.
class HalvoraPill : public QWidget {
    Q_OBJECT
public:
    HalvoraPill(const QString& text, const QString& symbol = {}, bool tinted = true, QWidget* parent = nullptr);

    QColor foreground() const;
    QColor background() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString text_;
    QString symbol_;
    bool tinted_;
};

}  // namespace zentrol
