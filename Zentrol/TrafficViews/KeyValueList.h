#pragma once

#include <QScrollArea>

#include <string>
#include <vector>

#include "core/traffic/NameValue.h"

class QLabel;
class QVBoxLayout;

namespace zentrol {

// Name/value pairs in two columns: the name in a 160-point column (two
// lines at most), the value selectable and never cut. Each row's context
// menu copies the value or "Name: Value". No pairs: the empty text alone.
class KeyValueList : public QWidget {
    Q_OBJECT
public:
    static constexpr int nameWidth = 160;

    KeyValueList(std::vector<NameValue> pairs, std::string empty, QWidget* parent = nullptr);

    void setPairs(std::vector<NameValue> pairs);
    const std::vector<NameValue>& pairs() const { return pairs_; }
    // What the two context menu items put on the pasteboard.
    static std::string copyValueText(const NameValue& pair) { return pair.value; }
    static std::string copyLineText(const NameValue& pair) { return pair.name + ": " + pair.value; }
    QLabel* emptyLabel() const { return emptyLabel_; }

private:
    void rebuild();

    std::vector<NameValue> pairs_;
    std::string empty_;
    QVBoxLayout* column_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QLabel* emptyLabel_ = nullptr;
};

// Puts one plain text on the pasteboard, clearing what was there.
void copyToPasteboard(const std::string& text);

}  // namespace zentrol
