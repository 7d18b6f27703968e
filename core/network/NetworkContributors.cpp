#include "core/network/NetworkContributors.h"

#include <algorithm>
#include <unordered_set>

#include "core/process/AppGrouping.h"
#include "core/system/ZentrolFormat.h"

namespace zentrol {

std::vector<NetworkAppUsage> NetworkContributors::apps(const std::vector<ProcessRow>& rows,
                                                       const PidMap<Throughput>& rates,
                                                       const PidMap<std::string>& names)
{
    if (rates.empty()) return {};
    const auto grouping = AppGrouping::groups(rows);
    std::unordered_set<int32_t> covered;
    std::vector<NetworkAppUsage> out;

    for (const auto& group : grouping.groups) {
        NetworkAppUsage usage;
        for (const auto& member : group.members) {
            covered.insert(member.sample.pid);
            if (const auto it = rates.find(member.sample.pid); it != rates.end()) {
                usage.inPerSec += it->second.inPerSec;
                usage.outPerSec += it->second.outPerSec;
            }
        }
        const bool single = group.members.size() == 1;
        usage.id = single ? group.members[0].sample.pid : group.id;
        usage.name = single ? group.members[0].sample.name : group.name;
        out.push_back(std::move(usage));
    }
    for (const auto& row : grouping.ungrouped) {
        covered.insert(row.sample.pid);
        if (const auto it = rates.find(row.sample.pid); it != rates.end())
            out.push_back({row.sample.pid, row.sample.name, it->second.inPerSec, it->second.outPerSec});
    }
    for (const auto& [pid, rate] : rates) {
        if (covered.contains(pid)) continue;
        const auto name = names.find(pid);
        out.push_back({pid, name != names.end() ? name->second : "pid " + std::to_string(pid), rate.inPerSec,
                       rate.outPerSec});
    }

    std::erase_if(out, [](const NetworkAppUsage& u) { return !(u.totalPerSec() > 0); });
    std::sort(out.begin(), out.end(), [](const NetworkAppUsage& a, const NetworkAppUsage& b) {
        if (a.totalPerSec() != b.totalPerSec()) return a.totalPerSec() > b.totalPerSec();
        return a.id < b.id;
    });
    return out;
}

std::unordered_map<std::string, Throughput> NetworkContributors::ratesByName(const std::vector<ProcessRow>& rows,
                                                                             const PidMap<Throughput>& rates)
{
    return sumByName(apps(rows, rates, {}));
}

std::unordered_map<std::string, Throughput> NetworkContributors::sumByName(const std::vector<NetworkAppUsage>& apps)
{
    std::unordered_map<std::string, Throughput> out;
    for (const auto& usage : apps) {
        auto& sum = out[usage.name];
        sum.inPerSec += usage.inPerSec;
        sum.outPerSec += usage.outPerSec;
    }
    return out;
}

std::string NetworkContributors::rateSummary(std::optional<double> inPerSec, std::optional<double> outPerSec)
{
    return "↓ " + ZentrolFormat::byteRate(inPerSec) + "  ↑ " + ZentrolFormat::byteRate(outPerSec);
}

bool NetworkSamplingPolicy::shouldSample(bool force, std::optional<Date> lastAttempt, Date now)
{
    return force || !lastAttempt || now.timeIntervalSince(*lastAttempt) >= minimumInterval;
}

}  // namespace zentrol
