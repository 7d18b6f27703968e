#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace zentrol {

// An HTTP header list as it travels: order of arrival, duplicates kept, names
// in the case they were received or set. Lookups ignore the case of names.
class HTTPHeaders {
public:
    struct Field {
        std::string name;
        std::string value;
        friend bool operator==(const Field&, const Field&) = default;
    };

    HTTPHeaders() = default;
    // One field per (name, value), in the given order.
    HTTPHeaders(std::initializer_list<Field> pairs) : fields(pairs) {}

    std::vector<Field> fields;

    std::optional<std::string> firstValue(std::string_view name) const;
    // The value of the first field with the name, where it is kept; null
    // without one.
    const std::string* first(std::string_view name) const;
    // Inline, as the proxy asks it of every head it forwards.
    bool contains(std::string_view name) const
    {
        for (const auto& field : fields)
            if (namesEqual(field.name, name)) return true;
        return false;
    }
    bool isEmpty() const { return fields.empty(); }
    std::vector<std::string> values(std::string_view name) const;
    // The comma-separated tokens of every field with the name, trimmed,
    // lower-cased, empty ones dropped, in order.
    std::vector<std::string> tokens(std::string_view name) const;
    // Whether those tokens hold `lowerToken`, or end with it; without
    // making the list.
    bool hasToken(std::string_view name, std::string_view lowerToken) const;
    bool lastTokenIs(std::string_view name, std::string_view lowerToken) const;
    // Whether one of those tokens is `fieldName`, compared as names are.
    bool tokensName(std::string_view name, std::string_view fieldName) const;
    // Calls `each` with every trimmed, non-empty comma-separated piece of
    // the fields named `name`, as written, in order, until it returns false.
    template <class Each>
    void forEachPiece(std::string_view name, Each&& each) const
    {
        for (const auto& field : fields)
            if (namesEqual(field.name, name) && !forEachPieceOf(field.value, each)) return;
    }
    // The same for one list value; false when `each` stopped.
    template <class Each>
    static bool forEachPieceOf(std::string_view value, Each&& each)
    {
        while (!value.empty()) {
            const size_t comma = value.find(',');
            const std::string_view piece = trimmedPiece(value.substr(0, comma));
            if (!piece.empty() && !each(piece)) return false;
            if (comma == std::string_view::npos) break;
            value.remove_prefix(comma + 1);
        }
        return true;
    }
    // Bytes the header lines take on the wire ("name: value" CRLF each).
    int64_t byteCount() const;

    void add(std::string name, std::string value);
    // The first field with the name takes the value and keeps its spelling;
    // later ones go. Without one, the field is appended.
    void set(std::string_view name, std::string value);
    void remove(std::string_view name);

    auto begin() const { return fields.begin(); }
    auto end() const { return fields.end(); }

    // Inline: most comparisons end at the lengths, and heads make many.
    static bool namesEqual(std::string_view a, std::string_view b)
    {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i) {
            const char x = a[i], y = b[i];
            if (x == y) continue;
            // Equal but for case only when both are letters.
            const char lower = static_cast<char>(x | 0x20);
            if (lower != static_cast<char>(y | 0x20) || lower < 'a' || lower > 'z') return false;
        }
        return true;
    }
    // Text without the spaces and tabs around it, and nothing else taken.
    static std::string_view withoutBlanks(std::string_view text)
    {
        size_t from = 0, to = text.size();
        while (from < to && (text[from] == ' ' || text[from] == '\t')) ++from;
        while (to > from && (text[to - 1] == ' ' || text[to - 1] == '\t')) --to;
        return text.substr(from, to - from);
    }
    // A piece of a list value without the spaces and tabs around it.
    static std::string_view trimmedPiece(std::string_view piece)
    {
        piece = withoutBlanks(piece);
        // Other spaces than ASCII ones are looked up.
        if (!piece.empty() && (static_cast<unsigned char>(piece.front()) >= 0x80 ||
                               static_cast<unsigned char>(piece.back()) >= 0x80))
            return trimmedUnicodePiece(piece);
        return piece;
    }

    friend bool operator==(const HTTPHeaders&, const HTTPHeaders&) = default;

private:
    static std::string_view trimmedUnicodePiece(std::string_view piece);
};

void to_json(nlohmann::json& json, const HTTPHeaders& headers);

}  // namespace zentrol
