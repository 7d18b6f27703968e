#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/traffic/NameValue.h"

namespace zentrol {

// One part of a multipart body.
struct MultipartPart {
    std::optional<std::string> name;         // Content-Disposition's name parameter
    std::optional<std::string> filename;     // and its filename parameter
    std::optional<std::string> contentType;  // the part's Content-Type
    std::string body;

    friend bool operator==(const MultipartPart&, const MultipartPart&) = default;
};

// URL-encoded and multipart form bodies. Never fails: malformed input gives
// fewer or emptier entries.
struct FormBody {
    // The body as UTF-8 (bad bytes as U+FFFD), read as a query string.
    static std::vector<NameValue> parse(std::string_view body);
    // The boundary parameter of a Content-Type.
    static std::optional<std::string> boundary(std::optional<std::string_view> contentType);
    static std::vector<MultipartPart> multipartParts(std::string_view body, std::string_view boundary);
    // A `name=value` parameter after the main value of a header line, found
    // by its lower-case name; quotes around the value dropped, nothing
    // unescaped.
    static std::optional<std::string> parameter(std::string_view lowerCaseName, std::string_view headerLine);
};

}  // namespace zentrol
