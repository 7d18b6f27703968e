#include "core/traffic/SystemProxyRecovery.h"

#include <algorithm>

#include "core/common/UnicodeText.h"

namespace zentrol {

SystemProxyRecovery::Plan SystemProxyRecovery::plan(const SystemProxyJournal& journal,
                                                    const std::map<std::string, ServiceProxySettings>& current,
                                                    const std::optional<std::vector<std::string>>& listedServices)
{
    // By code point of the composed form, so the plan never depends on how
    // the map happens to hold the names.
    std::vector<std::pair<std::string, const std::string*>> order;
    for (const auto& entry : journal.previous) order.emplace_back(UnicodeText::nfc(entry.first), &entry.first);
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    Plan plan;
    for (const auto& [sortKey, name] : order) {
        const auto now = current.find(*name);
        if (now == current.end()) {
            plan.skipped.push_back(*name);
            const bool gone = listedServices && std::find(listedServices->begin(), listedServices->end(), *name) ==
                                                    listedServices->end();
            if (!gone) plan.unresolved.push_back(*name);
            continue;
        }
        const bool webIsOurs = now->second.web.points(journal.proxyHost, journal.proxyPort);
        const bool secureWebIsOurs = now->second.secureWeb.points(journal.proxyHost, journal.proxyPort);
        if (!webIsOurs && !secureWebIsOurs) {
            plan.skipped.push_back(*name);
            continue;
        }
        const ServiceProxySettings& recorded = journal.previous.at(*name);
        if (webIsOurs)
            NetworkSetupCommands::slotCommands(plan.commands, recorded.web, "-setwebproxy", "-setwebproxystate", *name);
        if (secureWebIsOurs)
            NetworkSetupCommands::slotCommands(plan.commands, recorded.secureWeb, "-setsecurewebproxy",
                                               "-setsecurewebproxystate", *name);
    }
    return plan;
}

std::optional<SystemProxyJournal> SystemProxyRecovery::remainingJournal(const SystemProxyJournal& journal,
                                                                        const Plan& plan)
{
    if (plan.unresolved.empty()) return std::nullopt;
    SystemProxyJournal remaining = journal;
    remaining.previous.clear();
    for (const auto& name : plan.unresolved)
        if (const auto found = journal.previous.find(name); found != journal.previous.end())
            remaining.previous.insert(*found);
    if (remaining.previous.empty()) return std::nullopt;
    return remaining;
}

}  // namespace zentrol
