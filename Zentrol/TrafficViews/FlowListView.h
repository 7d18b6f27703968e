#pragma once

#include <QAbstractScrollArea>

#include <optional>
#include <vector>

#include "Zentrol/TrafficViews/RuleEdits.h"
#include "core/traffic/ProxyFlow.h"

class QMenu;

namespace zentrol {

class TrafficInspectorStore;

// The recorded flows that pass the filter, one painted row each under the
// column titles. A click selects; each row has the flow's context menu.
// While nothing is selected the list follows new flows to the bottom.
class FlowListView : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int headerHeight = 22;
    static constexpr int rowHeight = 27;
    static constexpr int rowSpacing = 1;

    explicit FlowListView(TrafficInspectorStore& store, QWidget* parent = nullptr);

    const std::vector<ProxyFlow>& shown() const { return shown_; }
    // The row under a point of the viewport, if any.
    std::optional<size_t> rowAt(QPoint point) const;
    QRect rowRect(size_t row) const;

    // The flow's context menu, and what each item does.
    QMenu* makeMenu(const ProxyFlow& flow, QWidget* parent);
    static void perform(TrafficInspectorStore& store, const ProxyFlow& flow, RuleEdits::MenuItem::Action action);

    QSize sizeHint() const override { return {560, 400}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void reload();
    void updateScrollRange();
    void paintRow(QPainter& painter, const ProxyFlow& flow, QRectF rect, bool selected, bool paused);

    TrafficInspectorStore& store_;
    std::vector<ProxyFlow> shown_;
    std::optional<int64_t> lastShownID_;
    QWidget* header_ = nullptr;
};

}  // namespace zentrol
