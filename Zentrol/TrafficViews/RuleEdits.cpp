#include "Zentrol/TrafficViews/RuleEdits.h"

#include <charconv>

#include "core/common/UnicodeText.h"
#include "core/traffic/HostPattern.h"

namespace zentrol::RuleEdits {

std::string trimmed(std::string_view text) { return std::string(UnicodeText::trimmingHorizontalSpace(text)); }

std::string normalisedHost(std::string_view text) { return UnicodeText::lowercased(trimmed(text)); }

ProxyRuleSet addToSSLProxying(ProxyRuleSet rules, const ProxyFlow& flow)
{
    const std::string& host = flow.target.host;
    const bool listed = std::any_of(rules.sslProxying.begin(), rules.sslProxying.end(),
                                    [&](const SSLProxyingEntry& entry) { return entry.host.pattern == host; });
    if (!listed) rules.sslProxying.emplace_back(UUID::random(), normalisedHost(host), true);
    return rules;
}

ProxyRuleSet blockHost(ProxyRuleSet rules, const ProxyFlow& flow)
{
    rules.blockList.emplace_back(flow.target.host);
    if (rules.accessMode == AccessListMode::off) rules.accessMode = AccessListMode::blockList;
    return rules;
}

std::string breakpointPattern(const ProxyTarget& target)
{
    return trimmed(target.scheme + "://" + target.authority() + target.pathWithoutQuery() + "*");
}

ProxyRuleSet addBreakpoint(ProxyRuleSet rules, const ProxyFlow& flow)
{
    rules.breakpoints.emplace_back(UUID::random(), true, breakpointPattern(flow.target),
                                   UnicodeText::uppercased(flow.request->method), true, false);
    return rules;
}

std::vector<MenuItem> flowMenu(const ProxyFlow& flow, bool running)
{
    using A = MenuItem::Action;
    std::vector<MenuItem> items;
    items.push_back({A::togglePin, flow.isPinned ? "Unpin" : "Pin"});
    items.push_back({A::copyURL, "Copy URL"});
    if (!isMethod(flow.request->method, "CONNECT")) {
        items.push_back({A::copyCurl, "Copy as cURL"});
        items.push_back({A::repeat, "Repeat", running});
        items.push_back({A::exportHAR, "Export as HAR…"});
    }
    items.push_back({A::divider, ""});
    items.push_back({A::addToSSLProxying, "Add " + flow.target.host + " to SSL Proxying"});
    items.push_back({A::blockHost, "Block " + flow.target.host});
    items.push_back({A::addBreakpoint, "Breakpoint on This URL"});
    return items;
}

bool canAddHost(std::string_view typed) { return HostPattern::isValid(normalisedHost(typed)); }

ProxyRuleSet addSSLHost(ProxyRuleSet rules, std::string_view typed, UUID id)
{
    const std::string host = normalisedHost(typed);
    if (!HostPattern::isValid(host)) return rules;
    const bool listed = std::any_of(rules.sslProxying.begin(), rules.sslProxying.end(),
                                    [&](const SSLProxyingEntry& entry) { return entry.host.pattern == host; });
    if (!listed) rules.sslProxying.emplace_back(id, host, true);
    return rules;
}

ProxyRuleSet setSSLEnabled(ProxyRuleSet rules, UUID id, bool enabled)
{
    setEnabled(rules.sslProxying, id, enabled);
    return rules;
}

ProxyRuleSet removeSSL(ProxyRuleSet rules, UUID id)
{
    remove(rules.sslProxying, id);
    return rules;
}

int64_t mapLocalStatus(int64_t typed) { return typed >= 100 && typed <= 599 ? typed : 200; }

ProxyRuleSet addMapLocal(ProxyRuleSet rules, std::string_view pattern, std::string filePath, int64_t status, UUID id)
{
    rules.mapLocal.emplace_back(id, true, trimmed(pattern), std::move(filePath), mapLocalStatus(status), std::nullopt,
                                false);
    return rules;
}

std::optional<int64_t> mapRemotePort(std::string_view typed)
{
    if (typed.empty()) return std::nullopt;
    std::string_view digits = typed;
    bool negative = false;
    if (digits.front() == '+' || digits.front() == '-') {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    if (negative) value = -value;
    if (value < 1 || value > 65535) return std::nullopt;
    return value;
}

std::string mapRemoteSummary(const MapRemoteRule& rule)
{
    std::string text;
    if (rule.toScheme) text += *rule.toScheme + "://";
    if (rule.toHost) text += *rule.toHost;
    if (rule.toPort) text += ":" + std::to_string(*rule.toPort);
    if (rule.toPath) text += *rule.toPath;
    return text;
}

bool canAddMapRemote(std::string_view from, std::string_view scheme, std::string_view host, std::string_view port,
                     std::string_view path)
{
    if (trimmed(from).empty()) return false;
    return !(host.empty() && scheme.empty() && port.empty() && path.empty());
}

ProxyRuleSet addMapRemote(ProxyRuleSet rules, std::string_view from, std::string_view scheme, std::string_view host,
                          std::string_view port, std::string_view path, UUID id)
{
    const auto part = [](std::string_view text) -> std::optional<std::string> {
        if (text.empty()) return std::nullopt;
        return std::string(text);
    };
    rules.mapRemote.emplace_back(id, true, from, part(scheme), part(host), mapRemotePort(port), part(path));
    return rules;
}

bool canAddBreakpoint(std::string_view pattern, bool onRequest, bool onResponse)
{
    return !trimmed(pattern).empty() && (onRequest || onResponse);
}

ProxyRuleSet addBreakpointRule(ProxyRuleSet rules, std::string_view pattern, std::string_view method, bool onRequest,
                               bool onResponse, UUID id)
{
    std::optional<std::string> upper;
    if (!method.empty()) upper = UnicodeText::uppercased(method);
    rules.breakpoints.emplace_back(id, true, pattern, std::move(upper), onRequest, onResponse);
    return rules;
}

std::string breakpointRowText(const BreakpointRule& rule) { return rule.method.value_or("ANY") + " " + rule.url.pattern; }

std::string breakpointPhases(const BreakpointRule& rule)
{
    if (rule.onRequest && rule.onResponse) return "request + response";
    if (rule.onRequest) return "request";
    if (rule.onResponse) return "response";
    return {};
}

const std::vector<URLPattern>& shownAccessList(const ProxyRuleSet& rules)
{
    return rules.accessMode == AccessListMode::allowList ? rules.allowList : rules.blockList;
}

bool canAddAccess(const ProxyRuleSet& rules, std::string_view pattern)
{
    return rules.accessMode != AccessListMode::off && !trimmed(pattern).empty();
}

ProxyRuleSet addAccess(ProxyRuleSet rules, std::string_view pattern)
{
    auto& list = rules.accessMode == AccessListMode::allowList ? rules.allowList : rules.blockList;
    list.emplace_back(pattern);
    return rules;
}

ProxyRuleSet removeAccess(ProxyRuleSet rules, size_t index)
{
    auto& list = rules.accessMode == AccessListMode::allowList ? rules.allowList : rules.blockList;
    if (index < list.size()) list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
    return rules;
}

}  // namespace zentrol::RuleEdits
