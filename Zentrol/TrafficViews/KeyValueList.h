#pragma once

#include <QAbstractScrollArea>

#include <optional>
#include <string>
#include <vector>

#include "core/traffic/NameValue.h"

class QLabel;
class QVBoxLayout;

namespace zentrol {

class KeyValueRows;

// Name/value pairs in two columns: the name in a 160-point column (two
// lines at most), the value selectable and never cut. Each row's context
// menu copies the value or "Name: Value". No pairs: the empty text alone.
// Rows are built as they scroll into view, so a form of thousands of
// fields costs only the rows on screen.
class KeyValueList : public QWidget {
    Q_OBJECT
public:
    static constexpr int nameWidth = 160;

    KeyValueList(std::vector<NameValue> pairs, std::string empty, QWidget* parent = nullptr);
    ~KeyValueList() override;

    void setPairs(std::vector<NameValue> pairs);
    const std::vector<NameValue>& pairs() const { return pairs_; }
    // What the two context menu items put on the pasteboard.
    static std::string copyValueText(const NameValue& pair) { return pair.value; }
    static std::string copyLineText(const NameValue& pair) { return pair.name + ": " + pair.value; }
    QLabel* emptyLabel() const { return emptyLabel_; }
    // The scrolling rows (absent while there are no pairs).
    QAbstractScrollArea* rowsView() const;
    // The rows that have widgets now: the pair's index with its name and value labels.
    struct BuiltRow {
        size_t index;
        QLabel* name;
        QLabel* value;
    };
    std::vector<BuiltRow> builtRows() const;

private:
    void rebuild();

    std::vector<NameValue> pairs_;
    std::string empty_;
    QVBoxLayout* column_ = nullptr;
    KeyValueRows* rows_ = nullptr;
    QLabel* emptyLabel_ = nullptr;
};

// The rows of a key-value list: labels for the pairs in view, placed over
// a scroll range made of each row's height (measured once shown, estimated
// from its text until then).
class KeyValueRows : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit KeyValueRows(const std::vector<NameValue>& pairs, QWidget* parent = nullptr);

    // The pairs changed: estimates afresh and goes back to the top.
    void reset();
    std::vector<KeyValueList::BuiltRow> builtRows() const;
    // A row's top in the content (before scrolling).
    int rowTop(size_t index) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;

private:
    struct Slot {
        QLabel* name = nullptr;
        QLabel* value = nullptr;
        std::optional<size_t> index;
    };
    int valueWidth() const;
    int estimate(size_t index) const;
    void estimateAll();
    void sumTops();
    void layoutRows();
    Slot& slotFor(size_t index);
    void showMenu(QLabel* label, QPoint at);

    const std::vector<NameValue>& pairs_;
    std::vector<int> heights_;
    std::vector<int> tops_;  // one more than the pairs: the last is the content's height
    int estimatedForWidth_ = -1;
    int charWidth_ = 7;
    int lineHeight_ = 15;
    std::vector<Slot> slots_;
    bool laying_ = false;
};

// Puts one plain text on the pasteboard, clearing what was there.
void copyToPasteboard(const std::string& text);

}  // namespace zentrol
