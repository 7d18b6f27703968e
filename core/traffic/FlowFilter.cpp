#include "core/traffic/FlowFilter.h"

#include <algorithm>
#include <map>

#include "core/common/UnicodeText.h"
#include "core/traffic/HostPattern.h"
#include "core/network/NetworkNaming.h"

namespace zentrol {
namespace {

// Distinct texts (canonically equivalent ones count once) in the order of
// their Unicode scalar values after normalization, upper case first.
std::vector<std::string> sortedDistinct(const std::vector<std::string>& texts)
{
    std::map<std::string, std::string> byKey;
    for (const auto& text : texts) byKey.try_emplace(UnicodeText::nfc(text), text);
    std::vector<std::string> out;
    out.reserve(byKey.size());
    for (auto& [key, text] : byKey) out.push_back(std::move(text));
    return out;
}

}  // namespace

bool FlowFilter::isActive() const
{
    return !text.empty() || app || domain || statusClass || method || category || pinnedOnly;
}

bool FlowFilter::matches(const ProxyFlow& flow) const
{
    if (pinnedOnly && !flow.isPinned) return false;
    if (app && flow.appName != *app) return false;
    if (domain) {
        const std::string pattern = UnicodeText::lowercased(UnicodeText::trimmingHorizontalSpace("*." + *domain));
        if (!HostPattern::matches(pattern, flow.target.host, std::nullopt) && flow.target.host != *domain)
            return false;
    }
    if (statusClass && *statusClass != flow.statusClass()) return false;
    if (method && UnicodeText::uppercased(flow.request->method) != UnicodeText::uppercased(*method)) return false;
    if (category && *category != flow.category()) return false;

    const std::string needle = UnicodeText::lowercased(UnicodeText::trimmingHorizontalSpace(text));
    if (needle.empty()) return true;
    const auto has = [&](const std::string& haystack) {
        return UnicodeText::lowercased(haystack).find(needle) != std::string::npos;
    };
    return has(flow.displayURL()) || has(flow.method()) ||
           has(flow.response ? std::to_string(flow.response->status) : "") || has(flow.appName.value_or("")) ||
           has(flow.contentType().value_or(""));
}

std::vector<ProxyFlow> FlowFilter::apply(std::vector<ProxyFlow> flows) const
{
    if (!isActive()) return flows;
    std::erase_if(flows, [&](const ProxyFlow& f) { return !matches(f); });
    return flows;
}

FlowFilter::Facets FlowFilter::facets(const std::vector<ProxyFlow>& flows)
{
    std::vector<std::string> apps, domains, methods;
    for (const auto& flow : flows) {
        if (flow.appName) apps.push_back(*flow.appName);
        domains.push_back(NetworkNaming::siteKey(flow.target.host));
        methods.push_back(flow.method());
    }
    return {sortedDistinct(apps), sortedDistinct(domains), sortedDistinct(methods)};
}

}  // namespace zentrol
