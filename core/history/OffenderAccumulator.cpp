#include "core/history/OffenderAccumulator.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "core/history/AppNameKey.h"
#include "core/history/TimelineCodec.h"

namespace zentrol {
namespace {

double reading(const std::optional<double>& v)
{
    return v && std::isfinite(*v) && *v > 0 ? *v : 0.0;
}

uint64_t saturatingAdd(uint64_t a, uint64_t b)
{
    return b > std::numeric_limits<uint64_t>::max() - a ? std::numeric_limits<uint64_t>::max() : a + b;
}

}  // namespace

std::optional<OffenderInput> OffenderInput::of(const ProcessRow& row)
{
    const std::optional<uint64_t> memory = row.memoryBytes();
    if (!row.cpuPercent && !memory) return std::nullopt;
    OffenderInput input;
    input.name = row.sample.name;
    input.cpuPercent = row.cpuPercent;
    input.memoryBytes = memory;
    input.diskReadRate = row.diskReadRate();
    input.diskWriteRate = row.diskWriteRate();
    return input;
}

std::vector<OffenderInput> OffenderInput::inputs(const std::vector<ProcessRow>& rows)
{
    std::vector<OffenderInput> out;
    out.reserve(rows.size());
    for (const ProcessRow& row : rows)
        if (auto input = of(row)) out.push_back(std::move(*input));
    return out;
}

const OffenderAccumulator::Named& OffenderAccumulator::named(const std::string& name)
{
    if (const auto it = names_.find(name); it != names_.end()) return it->second;
    std::string clipped = TimelineCodec::clippedName(name);
    std::string key = AppNameKey::of(clipped);
    const auto [slot, isNew] = slotOfKey_.try_emplace(std::move(key), slots_.size());
    if (isNew) slots_.push_back(Slot{slot->first});
    return names_.try_emplace(name, Named{std::move(clipped), slot->second}).first->second;
}

void OffenderAccumulator::add(const std::vector<OffenderInput>& inputs, double seconds)
{
    if (!(seconds > 0) || !std::isfinite(seconds)) return;
    seconds_ += seconds;
    ++adds_;
    // The same names come at every tick: each is clipped and folded once,
    // and its app's sums have a place of their own. Many names gone: start
    // the memo again rather than grow.
    if (names_.size() >= nameMemoLimit) {
        names_.clear();
        slotOfKey_.clear();
        slots_.clear();
    }

    // Processes of one app add up within the interval.
    touched_.clear();
    for (const OffenderInput& input : inputs) {
        const Named& name = named(input.name);
        Slot& c = slots_[name.slot];
        if (c.added != adds_) {
            c.added = adds_;
            c.firstName = &name.clipped;
            c.sum = Acc{};
            touched_.push_back(name.slot);
        }
        c.sum.cpu += reading(input.cpuPercent);
        c.sum.read += reading(input.diskReadRate);
        c.sum.write += reading(input.diskWriteRate);
        c.sum.netIn += reading(input.networkInRate);
        c.sum.netOut += reading(input.networkOutRate);
        c.sum.memory = saturatingAdd(c.sum.memory, input.memoryBytes.value_or(0));
    }
    for (const size_t slot : touched_) {
        Slot& c = slots_[slot];
        if (!c.acc || c.drained != drains_) {
            const auto [it, inserted] = accs_.try_emplace(c.key);
            if (inserted) it->second.name = *c.firstName;
            c.acc = &it->second;
            c.drained = drains_;
        }
        Acc& a = *c.acc;
        a.cpu += c.sum.cpu * seconds;
        a.read += c.sum.read * seconds;
        a.write += c.sum.write * seconds;
        a.netIn += c.sum.netIn * seconds;
        a.netOut += c.sum.netOut * seconds;
        a.memory = std::max(a.memory, c.sum.memory);
    }
}

std::vector<TimelineOffender> OffenderAccumulator::drain(size_t perMetric, size_t limit)
{
    const double total = seconds_;
    std::vector<TimelineOffender> all;
    if (total > 0) {
        all.reserve(accs_.size());
        for (const auto& [key, a] : accs_) {
            TimelineOffender o;
            o.name = a.name;
            o.cpuPercent = storedFloat(a.cpu / total);
            o.memoryBytes = a.memory;
            o.diskReadRate = storedFloat(a.read / total);
            o.diskWriteRate = storedFloat(a.write / total);
            o.networkInRate = storedFloat(a.netIn / total);
            o.networkOutRate = storedFloat(a.netOut / total);
            all.push_back(std::move(o));
        }
    }
    accs_.clear();
    ++drains_;
    seconds_ = 0;
    if (all.empty()) return {};

    std::vector<TimelineOffender> list;
    std::unordered_set<std::string> chosen;
    for (TimelineMetric metric : EnumCases<TimelineMetric>::all) {
        for (TimelineOffender& o :
             rankOffenders(all, perMetric, [metric](const TimelineOffender& x) { return x.value(metric); })) {
            if (chosen.insert(o.name).second) list.push_back(std::move(o));
        }
    }

    std::vector<TimelineOffender> others;
    for (const TimelineOffender& o : all)
        if (!chosen.count(o.name)) others.push_back(o);
    std::vector<TimelineOffender> network =
        rankOffenders(std::move(others), perMetric, [](const TimelineOffender& x) { return x.networkValue(); });

    const size_t reserved = std::min({size_t{3}, network.size(), limit});
    if (list.size() > limit - reserved) list.resize(limit - reserved);
    const size_t fill = limit - list.size();
    for (size_t i = 0; i < fill && i < network.size(); ++i) list.push_back(std::move(network[i]));
    return list;
}

}  // namespace zentrol
