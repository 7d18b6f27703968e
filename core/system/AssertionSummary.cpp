#include "core/system/AssertionSummary.h"

#include <algorithm>
#include <map>

#include <fmt/format.h>

#include "core/common/Numeric.h"

namespace zentrol {

std::optional<double> AwakeHolder::duration(Date now) const
{
    if (!since) return std::nullopt;
    return std::max(now - *since, 0.0);
}

std::string AwakeHolder::summaryText() const { return name + " · " + std::string(label(effect)); }

std::vector<AwakeHolder> AssertionSummary::holders(const std::vector<PowerAssertion>& assertions, const OwnerResolver& owner)
{
    // The system's key cannot collide with an app's name.
    const std::string systemKey = std::string(1, '\0') + "macOS";
    std::vector<std::string> order;
    std::map<std::string, AwakeHolder> byKey;
    for (const PowerAssertion& a : assertions) {
        std::optional<Owner> o;
        if (a.pid >= 1 && owner) o = owner(a.pid);
        const bool isSystem = !o || o->isSystem;
        const std::string key = isSystem ? systemKey : o->name;
        auto it = byKey.find(key);
        if (it == byKey.end()) {
            AwakeHolder h;
            h.name = isSystem ? "macOS" : o->name;
            if (!isSystem) h.pid = o->pid;
            h.isSystem = isSystem;
            h.effect = a.effect;
            h.since = a.since;
            order.push_back(key);
            it = byKey.emplace(key, std::move(h)).first;
        }
        AwakeHolder& h = it->second;
        h.effect = std::max(h.effect, a.effect);
        if (!a.reason.empty() && std::find(h.reasons.begin(), h.reasons.end(), a.reason) == h.reasons.end())
            h.reasons.push_back(a.reason);
        if (a.since && (!h.since || *a.since < *h.since)) h.since = a.since;
        if (a.pid > 0 && std::find(h.pids.begin(), h.pids.end(), a.pid) == h.pids.end()) h.pids.push_back(a.pid);
    }

    std::vector<AwakeHolder> out;
    out.reserve(order.size());
    for (const std::string& key : order) out.push_back(std::move(byKey.at(key)));
    std::stable_sort(out.begin(), out.end(), [](const AwakeHolder& a, const AwakeHolder& b) {
        if (a.isSystem != b.isSystem) return !a.isSystem;
        if (a.effect != b.effect) return a.effect > b.effect;
        if (a.since != b.since) {
            if (!a.since || !b.since) return a.since.has_value();
            if (*a.since < *b.since) return true;
            if (*b.since < *a.since) return false;
        }
        return a.name < b.name;
    });
    return out;
}

std::optional<std::string> AssertionSummary::headline(const std::vector<AwakeHolder>& holders, Date now)
{
    const auto first = std::find_if(holders.begin(), holders.end(), [](const AwakeHolder& h) { return !h.isSystem; });
    if (first == holders.end()) return std::nullopt;
    const auto apps = std::count_if(holders.begin(), holders.end(), [](const AwakeHolder& h) { return !h.isSystem; });
    std::string text = first->name + " is keeping your Mac awake";
    if (const auto held = first->duration(now); held && *held >= 60) text += " (" + durationText(*held) + ")";
    if (apps == 2) text += ", with 1 other app";
    else if (apps >= 3) text += fmt::format(", with {} other apps", apps - 1);
    return text + ".";
}

std::string AssertionSummary::durationText(double seconds)
{
    const int64_t minutes = Numeric::saturatingInt64(seconds / 60);
    if (minutes > 59) return fmt::format("{} h {:02} min", minutes / 60, minutes % 60);
    return fmt::format("{} min", minutes < 2 ? 1 : minutes);
}

}  // namespace zentrol
