#include "core/traffic/JSONTree.h"

#include <fmt/format.h>

#include "core/common/UnicodeText.h"
#include "core/common/Utf8.h"

namespace zentrol {
namespace {

void walk(const JSONValue& value, const std::string& id, const std::string& key, int64_t depth,
          const std::set<std::string>& expanded, int64_t limit, std::vector<JSONTreeRow>& rows)
{
    if (static_cast<int64_t>(rows.size()) >= limit) return;
    rows.push_back(JSONTreeRow{id, depth, key, JSONTree::preview(value), value.isContainer(),
                               static_cast<int64_t>(value.childCount())});
    if (!value.isContainer() || (depth != 0 && !expanded.contains(id))) return;
    if (value.kind == JSONValue::Kind::array) {
        for (size_t index = 0; index < value.elements.size(); ++index) {
            const std::string elementKey = "[" + std::to_string(index) + "]";
            walk(value.elements[index], id + elementKey, elementKey, depth + 1, expanded, limit, rows);
        }
    } else {
        for (const auto& [memberKey, member] : value.members)
            walk(member, id + "." + memberKey, memberKey, depth + 1, expanded, limit, rows);
    }
}

std::string indentation(int64_t level) { return std::string(static_cast<size_t>(level > 0 ? level : 0) * 2, ' '); }

}  // namespace

std::vector<JSONTreeRow> JSONTree::rows(const JSONValue& value, const std::set<std::string>& expanded, int64_t limit)
{
    std::vector<JSONTreeRow> rows;
    walk(value, "$", "$", 0, expanded, limit, rows);
    return rows;
}

std::string JSONTree::preview(const JSONValue& value)
{
    switch (value.kind) {
    case JSONValue::Kind::array: return "[" + std::to_string(value.elements.size()) + "]";
    case JSONValue::Kind::object: return "{" + std::to_string(value.members.size()) + "}";
    case JSONValue::Kind::string: {
        std::string shown = UnicodeText::characterPrefix(value.text, previewCharacters);
        if (shown.size() < value.text.size()) shown += "…";
        return "\"" + shown + "\"";
    }
    case JSONValue::Kind::number: return value.text;
    case JSONValue::Kind::boolean: return value.boolValue ? "true" : "false";
    case JSONValue::Kind::null: return "null";
    }
    return "null";
}

std::string JSONTree::prettyText(const JSONValue& value, int64_t level)
{
    switch (value.kind) {
    case JSONValue::Kind::array:
    case JSONValue::Kind::object: {
        const bool isArray = value.kind == JSONValue::Kind::array;
        if (value.childCount() == 0) return isArray ? "[]" : "{}";
        const std::string inner = indentation(level + 1);
        std::string out = isArray ? "[\n" : "{\n";
        for (size_t k = 0; k < value.childCount(); ++k) {
            if (k > 0) out += ",\n";
            out += inner;
            if (isArray) {
                out += prettyText(value.elements[k], level + 1);
            } else {
                out += quoted(value.members[k].first) + ": " + prettyText(value.members[k].second, level + 1);
            }
        }
        return out + "\n" + indentation(level) + (isArray ? "]" : "}");
    }
    case JSONValue::Kind::string: return quoted(value.text);
    case JSONValue::Kind::number: return value.text;
    case JSONValue::Kind::boolean: return value.boolValue ? "true" : "false";
    case JSONValue::Kind::null: return "null";
    }
    return "null";
}

std::string JSONTree::quoted(std::string_view text)
{
    std::string out = "\"";
    for (const char32_t c : Utf8::decode(text)) {
        switch (c) {
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        default:
            if (c < 32) out += fmt::format("\\u{:04x}", static_cast<unsigned>(c));
            else Utf8::appendCodePoint(out, c);
        }
    }
    return out + "\"";
}

}  // namespace zentrol
