#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/traffic/JSONValue.h"

namespace zentrol {

// One visible row of a JSON tree, identified by its path from the root
// ("$", "$.items[2].name").
struct JSONTreeRow {
    std::string id;
    int64_t depth = 0;
    std::string key;
    std::string preview;
    bool isContainer = false;
    int64_t childCount = 0;

    friend bool operator==(const JSONTreeRow&, const JSONTreeRow&) = default;
};

struct JSONTree {
    static constexpr size_t previewCharacters = 120;

    // Rows in display order. The root is always open; any other container
    // shows its children only when its id is in `expanded`. Never more than
    // `limit` rows.
    static std::vector<JSONTreeRow> rows(const JSONValue& value, const std::set<std::string>& expanded, int64_t limit);
    // "[3]", "{12}", a quoted string cut to 120 characters, a number's text.
    static std::string preview(const JSONValue& value);
    // Indented JSON text, two spaces a level; callers pass level 0.
    static std::string prettyText(const JSONValue& value, int64_t level = 0);
    // The text as a JSON string literal; non-ASCII and "/" stay as they are.
    static std::string quoted(std::string_view text);
};

}  // namespace zentrol
