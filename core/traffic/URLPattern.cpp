#include "core/traffic/URLPattern.h"

#include <nlohmann/json.hpp>

#include "core/common/Numeric.h"
#include "core/common/UnicodeText.h"
#include "core/traffic/Glob.h"
#include "core/traffic/HostPattern.h"
#include "core/traffic/ProxyTarget.h"

namespace zentrol {
namespace {

// The authority a pattern text names: after any "://", before the first "/".
std::string_view authorityOf(std::string_view text)
{
    const size_t scheme = text.find("://");
    if (scheme != std::string_view::npos) text.remove_prefix(scheme + 3);
    return text.substr(0, text.find('/'));
}

}  // namespace

URLPattern::URLPattern(std::string_view typed) : pattern(UnicodeText::trimmingHorizontalSpace(typed)) {}

bool URLPattern::matches(const ProxyTarget& target) const
{
    if (pattern.empty()) return false;
    const std::string lower = UnicodeText::lowercased(pattern);
    if (lower.starts_with("http://") || lower.starts_with("https://")) {
        const std::string url = target.url();
        if (Glob::matches(pattern, url)) return true;
        if (pattern.size() > 8 && pattern.find('/', 8) != std::string::npos) return false;
        return Glob::matches(pattern + "/*", url);
    }
    if (Glob::matches(pattern, target.authority() + target.path)) return true;
    if (pattern.find('/') != std::string::npos) return false;
    return HostPattern::matches(UnicodeText::lowercased(UnicodeText::trimmingHorizontalSpace(pattern)), target.host, target.port);
}

std::string URLPattern::hostPart(std::string_view text)
{
    const std::string_view authority = authorityOf(text);
    if (authority.starts_with('[')) return std::string(authority);
    std::string_view rest = authority;
    while (!rest.empty()) {
        const size_t colon = rest.find(':');
        if (colon != 0) return std::string(rest.substr(0, colon));
        rest.remove_prefix(1);
    }
    return {};
}

std::optional<int64_t> URLPattern::portPart(std::string_view text)
{
    const std::string_view authority = authorityOf(text);
    const size_t colon = authority.rfind(':');
    if (authority.starts_with('[') || colon == std::string_view::npos) return std::nullopt;
    return Numeric::parseDecimal(authority.substr(colon + 1));
}

void to_json(nlohmann::json& json, const URLPattern& pattern) { json = {{"pattern", pattern.pattern}}; }

}  // namespace zentrol
