#include "core/traffic/MIMEType.h"

#include <array>
#include <utility>

#include "core/common/UnicodeText.h"

namespace zentrol {

std::string MIMEType::type(std::string_view path)
{
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 17> table{{
        {"json", "application/json"},
        {"html", "text/html; charset=utf-8"},
        {"htm", "text/html; charset=utf-8"},
        {"js", "text/javascript"},
        {"mjs", "text/javascript"},
        {"css", "text/css"},
        {"txt", "text/plain; charset=utf-8"},
        {"log", "text/plain; charset=utf-8"},
        {"xml", "application/xml"},
        {"png", "image/png"},
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"gif", "image/gif"},
        {"webp", "image/webp"},
        {"svg", "image/svg+xml"},
        {"pdf", "application/pdf"},
        {"wasm", "application/wasm"},
    }};
    const size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    const std::string extension = dot == std::string_view::npos ? "" : UnicodeText::lowercased(name.substr(dot + 1));
    for (const auto& [ext, type] : table)
        if (ext == extension) return std::string(type);
    return "application/octet-stream";
}

}  // namespace zentrol
