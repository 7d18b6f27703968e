#include "core/traffic/HostPattern.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/common/Numeric.h"
#include "core/common/UnicodeText.h"
#include "core/traffic/Glob.h"
#include "core/traffic/ProxyHost.h"

namespace zentrol {
namespace {

bool isPatternCharacter(std::string_view grapheme)
{
    if (grapheme.size() == 1 && std::string_view(".-*:_[]").find(grapheme.front()) != std::string_view::npos)
        return true;
    const auto* s = reinterpret_cast<const uint8_t*>(grapheme.data());
    int32_t i = 0;
    UChar32 cp = 0;
    U8_NEXT_OR_FFFD(s, i, static_cast<int32_t>(grapheme.size()), cp);
    return u_isalpha(cp) || u_isdigit(cp);
}

}  // namespace

HostPattern::HostPattern(std::string_view typed) : pattern(UnicodeText::lowercased(UnicodeText::trimmingHorizontalSpace(typed))) {}

bool HostPattern::isValid(std::string_view text)
{
    const auto characters = UnicodeText::graphemes(text);
    if (characters.empty() || characters.size() > 253) return false;
    return std::all_of(characters.begin(), characters.end(), isPatternCharacter);
}

bool HostPattern::matches(std::string_view pattern, std::string_view host, std::optional<int64_t> port)
{
    // "[address]" and "[address]:port": an IPv6 address written in brackets
    // names the same host as written plainly.
    if (pattern.starts_with('[')) {
        const size_t close = pattern.find(']');
        if (close != std::string_view::npos) {
            const std::string_view rest = pattern.substr(close + 1);
            if (rest.starts_with(':')) {
                const auto named = Numeric::parseDecimal(rest.substr(1));
                if (!named) return false;
                if (!port || *port != *named) return false;
            } else if (!rest.empty()) {
                return false;
            }
            pattern = pattern.substr(1, close - 1);
        }
    } else {
        const size_t colon = pattern.find(':');
        if (colon != std::string_view::npos && pattern.find(':', colon + 1) == std::string_view::npos) {
            if (const auto named = Numeric::parseDecimal(pattern.substr(colon + 1))) {
                if (!port || *port != *named) return false;
                pattern = pattern.substr(0, colon);
            }
        }
    }
    const std::string lowerHost = UnicodeText::lowercased(host);
    if (pattern == "*") return true;
    if (pattern.starts_with("*.")) {
        const std::string_view domain = pattern.substr(2);
        return lowerHost == domain ||
               (lowerHost.size() > domain.size() && std::string_view(lowerHost).ends_with(domain) &&
                lowerHost[lowerHost.size() - domain.size() - 1] == '.');
    }
    if (pattern.find('*') != std::string_view::npos) return Glob::matches(pattern, lowerHost);
    if (lowerHost == pattern) return true;
    // Each read as the resolver reads it: an address in any spelling, a
    // name in any case and with or without its final dot.
    const auto wanted = ProxyHost::read(pattern);
    const auto given = ProxyHost::read(host);
    if (!wanted || !given) return false;
    if (wanted->isAddress() || given->isAddress()) return wanted->address == given->address;
    return wanted->text == given->text;
}

void to_json(nlohmann::json& json, const HostPattern& pattern) { json = {{"pattern", pattern.pattern}}; }

}  // namespace zentrol
