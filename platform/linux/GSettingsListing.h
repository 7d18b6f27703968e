#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zentrol {

// What `gsettings list-recursively SCHEMA` prints: "schema key value" a
// line, each value in GVariant text form.
struct GSettingsListing {
    std::map<std::string, std::string, std::less<>> values;  // "schema key" → value text

    static GSettingsListing parse(std::string_view listing);

    bool contains(std::string_view schema, std::string_view key) const;
    // 'text' or "text", unescaped; nothing for any other value.
    std::optional<std::string> string(std::string_view schema, std::string_view key) const;
    // 42, int32 42 or uint32 42.
    std::optional<int64_t> integer(std::string_view schema, std::string_view key) const;
    // true or false.
    std::optional<bool> boolean(std::string_view schema, std::string_view key) const;
    // ['a', 'b'] or @as [].
    std::vector<std::string> strings(std::string_view schema, std::string_view key) const;

    // A GVariant string at the start of `text` (spaces before it skipped),
    // which is left after it.
    static std::optional<std::string> readString(std::string_view& text);
    static std::optional<int64_t> readInteger(std::string_view text);
    // The text as a GVariant string for `gsettings set`.
    static std::string quoted(std::string_view text);
};

}  // namespace zentrol
