#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/common/EnumRaw.h"

namespace zentrol {

// The kind of a response body, from its Content-Type.
enum class ContentCategory { json, html, xml, javascript, css, image, font, media, form, text, binary, none };

constexpr std::string_view rawValue(ContentCategory value)
{
    constexpr std::array<std::string_view, 12> names{"json", "html", "xml",  "javascript", "css",    "image",
                                                     "font", "media", "form", "text",       "binary", "none"};
    return names[static_cast<size_t>(value)];
}

constexpr std::string_view title(ContentCategory value)
{
    constexpr std::array<std::string_view, 12> titles{"JSON", "HTML",  "XML",  "JS",   "CSS",    "Image",
                                                      "Font", "Media", "Form", "Text", "Binary", "—"};
    return titles[static_cast<size_t>(value)];
}

template <>
struct EnumCases<ContentCategory> {
    static constexpr std::array all{ContentCategory::json,  ContentCategory::html,  ContentCategory::xml,
                                    ContentCategory::javascript, ContentCategory::css, ContentCategory::image,
                                    ContentCategory::font,  ContentCategory::media, ContentCategory::form,
                                    ContentCategory::text,  ContentCategory::binary, ContentCategory::none};
};

// The category of a Content-Type value; `none` without one.
ContentCategory contentCategory(const std::optional<std::string>& contentType);

}  // namespace zentrol
