#include "Zentrol/TrafficViews/FlowRowLayout.h"

#include <QWidget>

#include <algorithm>

namespace zentrol {

FlowRowLayout::FlowRowLayout(QWidget* parent) : QLayout(parent) {}

FlowRowLayout::~FlowRowLayout()
{
    for (const Entry& entry : items_) delete entry.item;
}

void FlowRowLayout::setSpacing(int horizontal, int vertical)
{
    horizontal_ = horizontal;
    vertical_ = vertical;
    invalidate();
}

void FlowRowLayout::addItem(QLayoutItem* item)
{
    items_.push_back({item, false});
    invalidate();
}

void FlowRowLayout::addTrailingWidget(QWidget* widget)
{
    addChildWidget(widget);
    items_.push_back({new QWidgetItem(widget), true});
    invalidate();
}

QLayoutItem* FlowRowLayout::itemAt(int index) const
{
    return index >= 0 && index < count() ? items_[static_cast<size_t>(index)].item : nullptr;
}

QLayoutItem* FlowRowLayout::takeAt(int index)
{
    if (index < 0 || index >= count()) return nullptr;
    QLayoutItem* item = items_[static_cast<size_t>(index)].item;
    items_.erase(items_.begin() + index);
    invalidate();
    return item;
}

Qt::Orientations FlowRowLayout::expandingDirections() const { return Qt::Horizontal; }

int FlowRowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize FlowRowLayout::sizeHint() const
{
    int width = 0;
    int height = 0;
    bool first = true;
    bool trailingStarted = false;
    for (const Entry& entry : items_) {
        if (entry.item->isEmpty()) continue;
        const QSize hint = entry.item->sizeHint();
        if (!first) width += entry.trailing && !trailingStarted ? std::max(trailingGap_, horizontal_) : horizontal_;
        if (entry.trailing) trailingStarted = true;
        width += hint.width();
        height = std::max(height, hint.height());
        first = false;
    }
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

QSize FlowRowLayout::minimumSize() const
{
    int width = 0;
    int height = 0;
    for (const Entry& entry : items_) {
        if (entry.item->isEmpty()) continue;
        width = std::max(width, entry.item->minimumSize().width());
        height = std::max(height, entry.item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

void FlowRowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowRowLayout::arrange(const QRect& rect, bool apply) const
{
    const QMargins m = contentsMargins();
    const QRect area = rect.marginsRemoved(m);
    const int width = std::max(0, area.width());
    struct Placed {
        QLayoutItem* item;
        int width;
        int height;
        bool expanding;
    };
    struct Line {
        std::vector<Placed> leading;
        std::vector<Placed> trailing;
        int leadingWidth = 0;
        int trailingWidth = 0;
    };
    const auto measure = [&](QLayoutItem* item) {
        const QSize hint = item->sizeHint().expandedTo(item->minimumSize()).boundedTo(item->maximumSize());
        return Placed{item, std::min(hint.width(), width), hint.height(),
                      (item->expandingDirections() & Qt::Horizontal) != 0};
    };
    // Appends to a line's run, or breaks before an item the line can't hold.
    const auto place = [&](std::vector<Line>& lines, const Placed& p, bool trailing) {
        Line* line = &lines.back();
        std::vector<Placed>* run = trailing ? &line->trailing : &line->leading;
        int* taken = trailing ? &line->trailingWidth : &line->leadingWidth;
        if (!run->empty() && *taken + horizontal_ + p.width > width) {
            line = &lines.emplace_back();
            run = trailing ? &line->trailing : &line->leading;
            taken = trailing ? &line->trailingWidth : &line->leadingWidth;
        }
        *taken += (run->empty() ? 0 : horizontal_) + p.width;
        run->push_back(p);
    };

    std::vector<Line> lines(1);
    std::vector<Placed> trailing;
    int trailingWidth = 0;
    for (const Entry& entry : items_) {
        if (entry.item->isEmpty()) continue;
        const Placed p = measure(entry.item);
        if (entry.trailing) {
            trailingWidth += (trailing.empty() ? 0 : horizontal_) + p.width;
            trailing.push_back(p);
        } else {
            place(lines, p, false);
        }
    }
    const int gap = std::max(trailingGap_, horizontal_);
    if (!trailing.empty()) {
        Line& last = lines.back();
        const int needed = last.leading.empty() ? trailingWidth : last.leadingWidth + gap + trailingWidth;
        if (needed <= width) {
            last.trailing = trailing;
            last.trailingWidth = trailingWidth;
        } else {
            lines.emplace_back();
            for (const Placed& p : trailing) place(lines, p, true);
        }
    }

    int y = area.top();
    int used = 0;
    for (const Line& line : lines) {
        if (line.leading.empty() && line.trailing.empty()) continue;
        int height = 0;
        for (const auto* run : {&line.leading, &line.trailing})
            for (const Placed& p : *run) height = std::max(height, p.height);
        if (apply) {
            const int taken = line.leadingWidth + (line.trailing.empty() ? 0 : gap + line.trailingWidth);
            const int expanding = static_cast<int>(
                std::count_if(line.leading.begin(), line.leading.end(), [](const Placed& p) { return p.expanding; }));
            int extra = expanding ? std::max(0, width - taken) : 0;
            int x = area.left();
            int left = expanding;
            for (const Placed& p : line.leading) {
                int w = p.width;
                if (p.expanding) {
                    const int share = std::min(extra / left--, std::max(0, p.item->maximumSize().width() - w));
                    w += share;
                    extra -= share;
                }
                p.item->setGeometry(QRect(x, y + (height - p.height) / 2, w, p.height));
                x += w + horizontal_;
            }
            x = area.left() + width - line.trailingWidth;
            for (const Placed& p : line.trailing) {
                p.item->setGeometry(QRect(x, y + (height - p.height) / 2, p.width, p.height));
                x += p.width + horizontal_;
            }
        }
        y += height + vertical_;
        ++used;
    }
    lines_ = used;
    const int content = used ? y - vertical_ - area.top() : 0;
    return content + m.top() + m.bottom();
}

}  // namespace zentrol
