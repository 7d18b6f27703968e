#include "core/network/NetworkNaming.h"

#include <algorithm>
#include <array>
#include <vector>

#include "core/common/UnicodeText.h"

namespace zentrol {
namespace {

// Two-label endings under which a site has three labels: country-code second
// levels, and hosting services that give every customer a subdomain.
constexpr std::array<std::string_view, 29> multiLabelSuffixes{
    "co.uk",  "org.uk", "ac.uk",  "gov.uk", "com.au", "net.au", "org.au", "co.jp",          "ne.jp",
    "or.jp",  "co.nz",  "com.br", "com.cn", "com.tw", "co.in",  "co.kr",  "com.mx",         "com.tr",
    "co.za",  "com.sg", "com.hk", "cloudfront.net", "amazonaws.com", "akamaized.net", "github.io",
    "herokuapp.com", "vercel.app", "netlify.app", "appspot.com"};

bool isNumeric(std::string_view label)
{
    return std::all_of(label.begin(), label.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string NetworkNaming::siteKey(std::string_view host)
{
    const std::string lower = UnicodeText::lowercased(host);
    std::string_view s = lower;
    while (!s.empty() && (s.front() == '.' || s.front() == ' ')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == '.' || s.back() == ' ')) s.remove_suffix(1);
    if (s.find(':') != std::string_view::npos) return std::string(s);
    std::vector<std::string_view> labels;
    for (std::string_view rest = s; !rest.empty();) {
        const size_t dot = rest.find('.');
        if (dot != 0) labels.push_back(rest.substr(0, dot));
        if (dot == std::string_view::npos) break;
        rest.remove_prefix(dot + 1);
    }
    if (std::all_of(labels.begin(), labels.end(), isNumeric) || labels.size() < 3) return std::string(s);
    const auto join = [&](size_t count) {
        std::string out;
        for (size_t i = labels.size() - count; i < labels.size(); ++i) {
            if (!out.empty()) out += '.';
            out += labels[i];
        }
        return out;
    };
    const std::string lastTwo = join(2);
    const bool multiLabel = std::find(multiLabelSuffixes.begin(), multiLabelSuffixes.end(), lastTwo) !=
                            multiLabelSuffixes.end();
    return multiLabel ? join(3) : lastTwo;
}

}  // namespace zentrol
