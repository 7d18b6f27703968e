#include "core/system/CPUDetail.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

#include <fmt/format.h>

#include "core/common/Numeric.h"

namespace zentrol {
namespace {

int64_t countOf(const std::vector<CoreKind>& kinds, CoreKind kind)
{
    return static_cast<int64_t>(std::count(kinds.begin(), kinds.end(), kind));
}

// A Linux CPU list such as "0-7,16,18-19"; nothing when malformed.
std::optional<std::vector<int64_t>> cpuList(std::string_view text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
    std::vector<int64_t> out;
    if (text.empty()) return out;
    while (true) {
        const size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        const size_t dash = item.find('-');
        int64_t first = 0, last = 0;
        const auto parse = [](std::string_view s, int64_t& v) {
            const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
            return ec == std::errc() && p == s.data() + s.size() && v >= 0;
        };
        if (dash == std::string_view::npos) {
            if (!parse(item, first)) return std::nullopt;
            last = first;
        } else if (!parse(item.substr(0, dash), first) || !parse(item.substr(dash + 1), last) || last < first ||
                   last - first > 65536) {
            return std::nullopt;
        }
        for (int64_t c = first; c <= last; ++c) out.push_back(c);
        if (comma == std::string_view::npos) return out;
        text.remove_prefix(comma + 1);
    }
}

}  // namespace

int64_t CoreTopology::performanceCount() const { return countOf(kinds, CoreKind::performance); }
int64_t CoreTopology::efficiencyCount() const { return countOf(kinds, CoreKind::efficiency); }

std::string CoreTopology::summary() const
{
    if (isHybrid()) return fmt::format("{} P · {} E", performanceCount(), efficiencyCount());
    return fmt::format("{} {}", kinds.size(), kinds.size() == 1 ? "core" : "cores");
}

CoreTopology CoreTopology::resolve(int64_t coreCount, std::optional<int64_t> performanceCount,
                                   std::optional<int64_t> efficiencyCount,
                                   const std::optional<std::vector<std::string>>& labels)
{
    if (coreCount <= 0) return {};
    const auto count = static_cast<size_t>(coreCount);
    if (labels && labels->size() == count &&
        std::all_of(labels->begin(), labels->end(), [](const std::string& l) { return l == "P" || l == "E"; })) {
        CoreTopology t;
        for (const std::string& l : *labels) t.kinds.push_back(l == "E" ? CoreKind::efficiency : CoreKind::performance);
        return t;
    }
    const int64_t p = performanceCount.value_or(0);
    const int64_t e = efficiencyCount.value_or(0);
    if (p > 0 && e > 0 && p <= coreCount && e == coreCount - p) {
        CoreTopology t;
        t.kinds.assign(static_cast<size_t>(e), CoreKind::efficiency);
        t.kinds.insert(t.kinds.end(), static_cast<size_t>(p), CoreKind::performance);
        return t;
    }
    return {std::vector<CoreKind>(count, coreCount == p ? CoreKind::performance : CoreKind::unknown)};
}

std::optional<std::vector<std::string>> CoreTopology::labelsFromCPULists(int64_t coreCount,
                                                                         std::string_view performanceCPUs,
                                                                         std::string_view efficiencyCPUs)
{
    const auto performance = cpuList(performanceCPUs);
    const auto efficiency = cpuList(efficiencyCPUs);
    if (coreCount <= 0 || !performance || !efficiency) return std::nullopt;
    std::vector<std::string> labels(static_cast<size_t>(coreCount));
    for (const auto& [list, label] : {std::pair{&*performance, "P"}, std::pair{&*efficiency, "E"}}) {
        for (int64_t cpu : *list) {
            if (cpu >= coreCount || !labels[static_cast<size_t>(cpu)].empty()) return std::nullopt;
            labels[static_cast<size_t>(cpu)] = label;
        }
    }
    if (std::any_of(labels.begin(), labels.end(), [](const std::string& l) { return l.empty(); })) return std::nullopt;
    return labels;
}

std::optional<std::vector<std::string>> CoreTopology::labelsFromCapacities(const std::vector<int64_t>& capacities)
{
    const std::set<int64_t> distinct(capacities.begin(), capacities.end());
    if (distinct.size() != 2) return std::nullopt;
    std::vector<std::string> labels;
    for (int64_t c : capacities) labels.push_back(c == *distinct.begin() ? "E" : "P");
    return labels;
}

double CoreCluster::average() const
{
    if (bars.empty()) return 0;
    double sum = 0;
    for (const CoreBar& b : bars) sum += b.usage;
    return sum / static_cast<double>(bars.size());
}

std::vector<CoreCluster> CoreCluster::clusters(const std::vector<double>& perCore, const CoreTopology& topology)
{
    if (perCore.empty() || perCore.size() != topology.kinds.size()) return {};
    if (!topology.isHybrid()) {
        CoreCluster all{CoreKind::unknown, {}};
        for (size_t i = 0; i < perCore.size(); ++i) all.bars.push_back({static_cast<int64_t>(i), perCore[i]});
        return {all};
    }
    std::vector<CoreCluster> out;
    for (CoreKind kind : {CoreKind::performance, CoreKind::efficiency}) {
        CoreCluster cluster{kind, {}};
        for (size_t i = 0; i < perCore.size(); ++i)
            if (topology.kinds[i] == kind) cluster.bars.push_back({static_cast<int64_t>(i), perCore[i]});
        if (!cluster.bars.empty()) out.push_back(std::move(cluster));
    }
    return out;
}

std::optional<LoadAverage> LoadAverage::from(const std::vector<double>& values)
{
    if (values.size() < 3) return std::nullopt;
    for (size_t i = 0; i < 3; ++i)
        if (!std::isfinite(values[i]) || values[i] < 0) return std::nullopt;
    return LoadAverage{values[0], values[1], values[2]};
}

std::string LoadAverage::text() const
{
    return Numeric::fixed(one, 2) + " · " + Numeric::fixed(five, 2) + " · " + Numeric::fixed(fifteen, 2);
}

std::optional<std::vector<double>> PerCoreUsage::usage(const std::optional<std::vector<HostCPUTicks>>& previous,
                                                       const std::vector<HostCPUTicks>& current)
{
    if (!previous || previous->size() != current.size() || current.empty()) return std::nullopt;
    std::vector<double> out;
    out.reserve(current.size());
    for (size_t i = 0; i < current.size(); ++i) {
        const HostCPUUsage u = HostCPUUsage::between((*previous)[i], current[i]);
        out.push_back(u.total());
    }
    return out;
}

std::optional<double> PerCoreUsage::average(const std::vector<double>& usages)
{
    if (usages.empty()) return std::nullopt;
    double sum = 0;
    for (double u : usages) sum += u;
    return sum / static_cast<double>(usages.size());
}

std::optional<double> Uptime::seconds(Date bootTime, Date now)
{
    const double s = now - bootTime;
    if (!std::isfinite(s) || s < 0) return std::nullopt;
    return s;
}

std::string Uptime::text(std::optional<double> seconds)
{
    if (!seconds || !std::isfinite(*seconds) || *seconds < 0) return "—";
    const int64_t s = Numeric::saturatingInt64(*seconds);
    if (s >= 86'400) return fmt::format("{}d {}h", s / 86'400, (s % 86'400) / 3600);
    if (s >= 3600) return fmt::format("{}h {}m", s / 3600, (s % 3600) / 60);
    return fmt::format("{}m", s / 60);
}

}  // namespace zentrol
