#include "core/traffic/ContentCategory.h"

#include "core/common/UnicodeText.h"

namespace zentrol {

ContentCategory contentCategory(const std::optional<std::string>& contentType)
{
    if (!contentType) return ContentCategory::none;
    const std::string lower = UnicodeText::lowercased(*contentType);
    // The media type is the first non-empty piece before a ";", trimmed; with
    // no such piece, the whole lower-cased value.
    std::string_view type = lower;
    std::string_view rest = lower;
    while (!rest.empty()) {
        const size_t semicolon = rest.find(';');
        const std::string_view piece = rest.substr(0, semicolon);
        if (!piece.empty()) {
            type = UnicodeText::trimmingHorizontalSpace(piece);
            break;
        }
        if (semicolon == std::string_view::npos) break;
        rest.remove_prefix(semicolon + 1);
    }
    const auto has = [&](std::string_view part) { return type.find(part) != std::string_view::npos; };
    if (has("json")) return ContentCategory::json;
    if (has("html")) return ContentCategory::html;
    if (has("javascript") || has("ecmascript")) return ContentCategory::javascript;
    if (type == "text/css") return ContentCategory::css;
    if (type.starts_with("image/")) return ContentCategory::image;
    if (type.starts_with("font/") || has("woff")) return ContentCategory::font;
    if (type.starts_with("audio/") || type.starts_with("video/")) return ContentCategory::media;
    if (has("x-www-form-urlencoded") || type.starts_with("multipart/")) return ContentCategory::form;
    if (has("xml")) return ContentCategory::xml;
    if (type.starts_with("text/")) return ContentCategory::text;
    return ContentCategory::binary;
}

}  // namespace zentrol
