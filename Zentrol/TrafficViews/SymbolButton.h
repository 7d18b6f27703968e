#pragma once

#include <QAbstractButton>

#include <functional>
#include <optional>

#include "Zentrol/TrafficViews/TrafficTheme.h"

namespace zentrol {

// A small borderless button: a symbol, a title, or both, in the theme's
// colours (a role or a status level), with a hover and pressed wash. When
// checkable its checked state is drawn in the accent colour.
class SymbolButton : public QAbstractButton {
    Q_OBJECT
public:
    SymbolButton(const QString& symbol, const QString& title, QWidget* parent = nullptr);

    void setSymbol(const QString& symbol);
    const QString& symbol() const { return symbol_; }
    void setRole(TrafficTheme::Role role);
    void setLevel(std::optional<StatusLevel> level);
    void setBordered(bool bordered);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString symbol_;
    TrafficTheme::Role role_ = TrafficTheme::Role::textSecondary;
    std::optional<StatusLevel> level_;
    bool bordered_ = false;
    bool hovered_ = false;
};

// A symbol drawn at the screen's resolution, in a colour looked up at each
// paint so it follows the appearance.
class SymbolView : public QWidget {
public:
    using Color = std::function<QColor(const QWidget*)>;
    SymbolView(const QString& symbol, qreal pointSize, Color color, QWidget* parent = nullptr);
    void setSymbol(const QString& symbol, Color color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    qreal pointSize_;
    Color color_;
};

}  // namespace zentrol
