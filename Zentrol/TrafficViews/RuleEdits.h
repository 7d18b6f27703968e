#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/UUID.h"
#include "core/traffic/ProxyFlow.h"
#include "core/traffic/ProxyRuleSet.h"

namespace zentrol {

// The edits that the flow context menu and the tools sheet make to a copy of
// the store's rule set; the views assign the result back to the store.
namespace RuleEdits {

// Leading and trailing spaces and tabs (Unicode space separators included),
// never line breaks.
std::string trimmed(std::string_view text);
// Trimmed and lower-cased: what an SSL Proxying entry stores.
std::string normalisedHost(std::string_view text);

// The flow context menu.
ProxyRuleSet addToSSLProxying(ProxyRuleSet rules, const ProxyFlow& flow);
ProxyRuleSet blockHost(ProxyRuleSet rules, const ProxyFlow& flow);
std::string breakpointPattern(const ProxyTarget& target);
ProxyRuleSet addBreakpoint(ProxyRuleSet rules, const ProxyFlow& flow);

// One item of a flow's context menu.
struct MenuItem {
    enum class Action {
        togglePin, copyURL, copyCurl, repeat, exportHAR, divider, addToSSLProxying, blockHost, addBreakpoint
    };
    Action action;
    std::string title;
    bool enabled = true;
};
std::vector<MenuItem> flowMenu(const ProxyFlow& flow, bool running);

// The tools sheet's tabs.
bool canAddHost(std::string_view typed);
ProxyRuleSet addSSLHost(ProxyRuleSet rules, std::string_view typed, UUID id);
ProxyRuleSet setSSLEnabled(ProxyRuleSet rules, UUID id, bool enabled);
ProxyRuleSet removeSSL(ProxyRuleSet rules, UUID id);

int64_t mapLocalStatus(int64_t typed);  // 100…599 kept, else 200
ProxyRuleSet addMapLocal(ProxyRuleSet rules, std::string_view pattern, std::string filePath, int64_t status, UUID id);

// The port field: "+443" → 443; blanks, letters or 0…65535 misses → none.
std::optional<int64_t> mapRemotePort(std::string_view typed);
// "https://localhost:3000/v2", each part only when the rule has it.
std::string mapRemoteSummary(const MapRemoteRule& rule);
bool canAddMapRemote(std::string_view from, std::string_view scheme, std::string_view host, std::string_view port,
                     std::string_view path);
ProxyRuleSet addMapRemote(ProxyRuleSet rules, std::string_view from, std::string_view scheme, std::string_view host,
                          std::string_view port, std::string_view path, UUID id);

bool canAddBreakpoint(std::string_view pattern, bool onRequest, bool onResponse);
ProxyRuleSet addBreakpointRule(ProxyRuleSet rules, std::string_view pattern, std::string_view method, bool onRequest,
                               bool onResponse, UUID id);
std::string breakpointRowText(const BreakpointRule& rule);   // "GET https://…*" or "ANY …"
std::string breakpointPhases(const BreakpointRule& rule);    // "request + response"

// The access tab works on the allow list in allow-list mode, else the block list.
const std::vector<URLPattern>& shownAccessList(const ProxyRuleSet& rules);
bool canAddAccess(const ProxyRuleSet& rules, std::string_view pattern);
ProxyRuleSet addAccess(ProxyRuleSet rules, std::string_view pattern);
ProxyRuleSet removeAccess(ProxyRuleSet rules, size_t index);

// Whole-list helpers for rule lists keyed by id.
template <class Rule>
void setEnabled(std::vector<Rule>& list, UUID id, bool enabled)
{
    for (auto& rule : list)
        if (rule.id == id) {
            rule.enabled = enabled;
            return;
        }
}
template <class Rule>
void remove(std::vector<Rule>& list, UUID id)
{
    std::erase_if(list, [&](const Rule& rule) { return rule.id == id; });
}

}  // namespace RuleEdits

}  // namespace zentrol
