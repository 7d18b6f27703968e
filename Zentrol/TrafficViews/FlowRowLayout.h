#pragma once

#include <QLayout>
#include <QList>

#include <vector>

namespace zentrol {

// A row of controls that wraps instead of running past its edge: leading
// items from the left, the trailing group against the right edge of the
// last line. A line that can't hold the next item breaks before it; items
// that expand share what their line leaves over. Items are centred
// vertically in their line. Hidden widgets take no room.
class FlowRowLayout : public QLayout {
public:
    explicit FlowRowLayout(QWidget* parent = nullptr);
    ~FlowRowLayout() override;

    void setSpacing(int horizontal, int vertical);
    // The least room between the last leading item and the trailing group.
    void setTrailingGap(int gap) { trailingGap_ = gap; }
    void addTrailingWidget(QWidget* widget);
    // How many lines the last layout took.
    int lineCount() const { return lines_; }

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    struct Entry {
        QLayoutItem* item;
        bool trailing;
    };
    // Lays the items out in `rect` (moving them when `apply`); returns the height used.
    int arrange(const QRect& rect, bool apply) const;

    std::vector<Entry> items_;
    int horizontal_ = 8;
    int vertical_ = 6;
    int trailingGap_ = 8;
    mutable int lines_ = 0;
};

}  // namespace zentrol
