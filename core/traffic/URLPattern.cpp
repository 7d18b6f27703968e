#include "core/traffic/URLPattern.h"

#include <nlohmann/json.hpp>

#include "core/common/Numeric.h"
#include "core/common/UnicodeText.h"
#include "core/traffic/Glob.h"
#include "core/traffic/HostPattern.h"
#include "core/traffic/ProxyHost.h"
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

// An authority split into its host and what follows it (":port" or
// nothing). An IPv6 address may be written in brackets or plainly; plainly
// it has no port.
std::pair<std::string_view, std::string_view> splitAuthority(std::string_view authority)
{
    if (authority.starts_with('[')) {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos) return {authority, {}};
        return {authority.substr(1, close - 1), authority.substr(close + 1)};
    }
    const size_t colon = authority.find(':');
    if (colon == std::string_view::npos) return {authority, {}};
    if (authority.find(':', colon + 1) != std::string_view::npos) return {authority, {}};
    return {authority.substr(0, colon), authority.substr(colon)};
}

// The pattern with its host written as a target holds it: an address in
// standard notation (IPv6 in brackets), a name without its final dot. A
// host with wildcards, or one that reads as no host, is left as typed.
std::string canonicalPattern(std::string_view pattern)
{
    const size_t scheme = pattern.find("://");
    const size_t hostStart = scheme == std::string_view::npos ? 0 : scheme + 3;
    const std::string_view rest = pattern.substr(hostStart);
    const size_t slash = rest.find('/');
    const std::string_view authority = rest.substr(0, slash);
    const auto [host, after] = splitAuthority(authority);
    if (host.find_first_of("*?") != std::string_view::npos) return std::string(pattern);
    const auto read = ProxyHost::read(host);
    if (!read) return std::string(pattern);
    const bool bracketed = read->text.find(':') != std::string::npos;
    return std::string(pattern.substr(0, hostStart)) + (bracketed ? "[" + read->text + "]" : read->text) +
           std::string(after) + std::string(slash == std::string_view::npos ? std::string_view() : rest.substr(slash));
}

}  // namespace

URLPattern::URLPattern(std::string_view typed) : pattern(UnicodeText::trimmingHorizontalSpace(typed)) {}

bool URLPattern::matches(const ProxyTarget& target) const
{
    if (pattern.empty()) return false;
    const std::string canonical = canonicalPattern(pattern);
    const std::string lower = UnicodeText::lowercased(canonical);
    if (lower.starts_with("http://") || lower.starts_with("https://")) {
        const std::string url = target.url();
        if (Glob::matches(canonical, url)) return true;
        if (canonical.size() > 8 && canonical.find('/', 8) != std::string::npos) return false;
        return Glob::matches(canonical + "/*", url);
    }
    if (Glob::matches(canonical, target.authority() + target.path)) return true;
    if (canonical.find('/') != std::string::npos) return false;
    return HostPattern::matches(UnicodeText::lowercased(UnicodeText::trimmingHorizontalSpace(pattern)), target.host,
                                target.port);
}

std::string URLPattern::hostPart(std::string_view text)
{
    const std::string_view authority = authorityOf(text);
    const auto [host, after] = splitAuthority(authority);
    if (authority.starts_with('[') || host.find(':') != std::string_view::npos) return std::string(host);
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
    const auto [host, after] = splitAuthority(authorityOf(text));
    if (!after.starts_with(':')) return std::nullopt;
    return Numeric::parseDecimal(after.substr(1));
}

void to_json(nlohmann::json& json, const URLPattern& pattern) { json = {{"pattern", pattern.pattern}}; }

}  // namespace zentrol
