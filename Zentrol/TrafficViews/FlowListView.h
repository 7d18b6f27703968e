#pragma once

#include <QAbstractScrollArea>

#include <optional>
#include <vector>

#include "Zentrol/Common/PaintedAccessibility.h"
#include "Zentrol/TrafficViews/RuleEdits.h"
#include "core/traffic/ProxyFlow.h"

class QMenu;

namespace zentrol {

class TrafficInspectorStore;

// The recorded flows that pass the filter, one painted row each under the
// column titles. A click selects; each row has the flow's context menu.
// While nothing is selected the list follows new flows to the bottom. Only
// the rows in view are drawn, and they name themselves to assistive
// technology.
class FlowListView : public QAbstractScrollArea, public PaintedElements {
    Q_OBJECT
public:
    static constexpr int headerHeight = 22;
    static constexpr int regularRowHeight = 27;
    static constexpr int compactRowHeight = 20;
    static constexpr int rowSpacing = 1;
    // The columns other than the address, with their gaps and insets.
    static int fixedColumnsWidth();

    explicit FlowListView(TrafficInspectorStore& store, QWidget* parent = nullptr);

    const std::vector<ProxyFlow>& shown() const { return shown_; }
    // Follows the theme's density.
    int rowHeight() const;
    // The row under a point of the viewport, if any.
    std::optional<size_t> rowAt(QPoint point) const;
    // A row's rectangle in the viewport.
    QRect rowRect(size_t row) const;
    // How wide the address column is drawn now.
    int addressWidth() const;
    std::vector<PaintedElement> paintedElements() const override;

    // The flow's context menu, and what each item does.
    QMenu* makeMenu(const ProxyFlow& flow, QWidget* parent);
    // `parent`: what a question the action asks first stands over.
    static void perform(TrafficInspectorStore& store, const ProxyFlow& flow, RuleEdits::MenuItem::Action action,
                        QWidget* parent = nullptr);

    QSize sizeHint() const override { return {560, 400}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // Mouse requests come through the viewport, in its coordinates; the
    // menu key comes to the list itself and opens the selected row's menu.
    void contextMenuEvent(QContextMenuEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void openMenu(size_t row, QPoint globalPos);
    void reload();
    void updateScrollRange();
    void paintRow(QPainter& painter, const ProxyFlow& flow, QRectF rect, bool selected, bool paused);

    TrafficInspectorStore& store_;
    std::vector<ProxyFlow> shown_;
    std::optional<int64_t> lastShownID_;
    QWidget* header_ = nullptr;
};

}  // namespace zentrol
