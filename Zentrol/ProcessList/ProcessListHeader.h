#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/process/ProcessColumnLayout.h"
#include "core/process/ProcessSortKey.h"

class QMenu;

namespace zentrol {

class ProcessColumnStore;
class SettingsStore;

// The 24-point row above the process list: the Name sort cell with the
// column chooser, one sort cell per shown column, and the column editing of
// its menus, drags and resize strips. Sorting writes through `setSort`.
class ProcessListHeader : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal height = 24;
    static constexpr qreal resizeStrip = 6;

    ProcessListHeader(ProcessColumnStore& store, SettingsStore* settings, QWidget* parent = nullptr);

    void setSort(ProcessSortKey key, bool ascending);
    ProcessSortKey sortKey() const { return sortKey_; }
    bool ascending() const { return ascending_; }
    // The columns the list has room for; none shows every column of the store.
    void setShownColumns(std::optional<std::vector<ProcessColumnID>> columns);
    std::vector<ProcessColumnID> shownColumns() const;
    // Space on the right that the list's scroll bar takes.
    void setTrailingMargin(int margin);

    // A header click: the same key flips the direction, another starts with its default.
    void sort(ProcessSortKey key);
    // Drops a column's raw value onto `target`; false when not accepted.
    bool dropColumn(const QString& text, ProcessColumnID target);

    // Hit geometry, in widget coordinates.
    QRectF cellRect(ProcessColumnID column) const;
    QRectF nameRect() const;
    QRectF chooserRect() const;
    std::optional<ProcessColumnID> columnAt(const QPointF& point) const;
    std::optional<ProcessColumnID> resizeStripAt(const QPointF& point) const;

    // The menus, built for the current layout (the caller owns them).
    QMenu* makeChooserMenu(QWidget* parent);
    QMenu* makeColumnMenu(ProcessColumnID column, QWidget* parent);

    QSize sizeHint() const override;

    // How often the labels were drawn.
    uint64_t labelPaints() const { return labelPaints_; }

signals:
    // The user asked for this order.
    void sortRequested(ProcessSortKey key, bool ascending);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool event(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void addChooserItems(QMenu* menu);
    qreal cellsLeft() const;

    ProcessColumnStore& store_;
    SettingsStore* settings_;
    ProcessSortKey sortKey_ = ProcessSortKey::cpu;
    bool ascending_ = false;
    std::optional<std::vector<ProcessColumnID>> shown_;
    int trailingMargin_ = 0;

    // The current press: a sort click, a drag of a cell or a resize.
    std::optional<ProcessColumnID> pressed_;
    QPointF pressPoint_;
    std::optional<ProcessColumnID> resizing_;
    std::optional<double> resizeStart_;
    uint64_t labelPaints_ = 0;
};

}  // namespace zentrol
