#include "core/common/PathText.h"

#include <vector>

namespace zentrol {

std::string_view PathText::lastComponent(std::string_view path)
{
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    if (path.size() <= 1) return path;
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string PathText::fileNameWithoutExtension(std::string_view path)
{
    const std::string_view name = lastComponent(path);
    const size_t dot = name.rfind('.');
    return std::string(dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot));
}

std::string PathText::standardized(std::string_view path, std::string_view home)
{
    std::string expanded;
    if (!home.empty() && (path == "~" || path.starts_with("~/"))) {
        expanded = std::string(home) + std::string(path.substr(1));
        path = expanded;
    }
    const bool absolute = path.starts_with("/");
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t slash = path.find('/', start);
        const size_t end = slash == std::string_view::npos ? path.size() : slash;
        const std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == ".") {
            // dropped
        } else if (part == ".." && absolute) {
            if (!parts.empty()) parts.pop_back();
        } else {
            parts.push_back(part);
        }
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    std::string result = absolute ? "/" : "";
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) result.push_back('/');
        result.append(parts[i]);
    }
    return result;
}

}  // namespace zentrol
