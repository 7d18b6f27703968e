#pragma once

#include <QWidget>

#include <string>
#include <vector>

#include "core/common/StatusLevel.h"

namespace zentrol {

class ProcessMonitor;

// One figure behind a tile's number.
struct BreakdownItem {
    std::string label;  // unique within a list
    std::string value;
    friend bool operator==(const BreakdownItem&, const BreakdownItem&) = default;
};

// The live figures behind a tile, in display order; none while a moment is
// replayed (they describe only the present).
std::vector<BreakdownItem> breakdownItems(TileKind kind, const ProcessMonitor& monitor, bool replaying);

// The figures as label and value pairs flowing into as many columns of at
// least 240 pt as fit.
class BreakdownGrid : public QWidget {
    Q_OBJECT
public:
    explicit BreakdownGrid(QWidget* parent = nullptr);
    void setItems(std::vector<BreakdownItem> items);
    const std::vector<BreakdownItem>& items() const { return items_; }
    static int columns(qreal width);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    bool event(QEvent*) override;

private:
    QRectF cell(size_t index, qreal width) const;
    std::vector<BreakdownItem> items_;
};

}  // namespace zentrol
