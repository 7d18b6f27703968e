#pragma once

#include <QFont>
#include <QWidget>

#include <array>
#include <optional>
#include <vector>

#include "Zentrol/ProcessList/ProcessListState.h"

namespace zentrol {

// The one-line strip under the live process list: processes shown of all
// sampled, their threads, how many can't be read, how many this app paused,
// and the time of the last sample. Narrower windows get a medium and then a
// compact layout; whatever is left out is in the tooltip.
class StatusBar : public QWidget {
    Q_OBJECT
public:
    enum class Layout { full, medium, compact };

    explicit StatusBar(QWidget* parent = nullptr);
    void setFigures(const ProcessStatusFigures& figures);
    const ProcessStatusFigures& figures() const { return figures_; }

    // The widest layout whose ideal width fits `width`.
    Layout layoutFor(int width) const;
    Layout currentLayout() const { return layoutFor(width()); }
    // The texts of a layout, in order, as drawn (symbols left out).
    QStringList texts(Layout layout) const;
    // The time of day in the locale's medium time style (with seconds, no date).
    static QString timeText(Date date);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    bool event(QEvent* event) override;

private:
    struct Item {
        QString text;
        QString symbol;   // none for plain text
        QString tooltip;
        bool suspended = false;
        bool trailing = false;  // after the spacer
    };
    // What the current figures say in a layout; made once per figures, as
    // a tick asks for them many times (its sizes, what changed, the paint).
    const std::vector<Item>& items(Layout layout) const;
    std::vector<Item> makeItems(Layout layout) const;
    const QString& updatedTime() const;
    // The theme's font of the figures; a tick measures with it once.
    QFont numberFont() const;
    Layout layoutFor(int width, const QFont& font) const;
    QSize sizeHint(const QFont& font) const;
    qreal idealWidth(Layout layout, const QFont& font) const;
    // Where each item of the layout is drawn, for hit-testing tooltips.
    std::vector<QRectF> frames(Layout layout, const QFont& font) const;

    // The width each item of a layout takes in `font`, text and symbol.
    const std::vector<qreal>& widths(Layout layout, const QFont& font) const;

    ProcessStatusFigures figures_;
    mutable std::array<std::optional<std::vector<Item>>, 3> items_;  // by layout, for figures_
    mutable std::array<std::optional<std::vector<qreal>>, 3> widths_;  // by layout, for items_ in widthsFont_
    mutable QFont widthsFont_;
    mutable std::optional<QString> time_;  // of figures_.lastUpdated
    // The items and widths of the figures before, by layout: an item whose
    // text stays keeps its width instead of being measured again.
    struct Measured {
        std::vector<Item> items;
        std::vector<qreal> widths;
    };
    std::array<std::optional<Measured>, 3> measuredBefore_;
    QFont measuredBeforeFont_;
    QSize laidOutHint_;
};

}  // namespace zentrol
