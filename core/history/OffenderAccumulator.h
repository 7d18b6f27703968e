#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/history/TimelineOffender.h"
#include "core/process/ProcessRow.h"

namespace zentrol {

// One app's readings over one interval.
struct OffenderInput {
    std::string name;
    std::optional<double> cpuPercent;  // 100 = one core
    std::optional<uint64_t> memoryBytes;
    std::optional<double> diskReadRate;  // bytes per second
    std::optional<double> diskWriteRate;
    std::optional<double> networkInRate;
    std::optional<double> networkOutRate;

    // The input of a row that has a CPU or a memory reading.
    static std::optional<OffenderInput> of(const ProcessRow& row);
    // One input per row that has a CPU or a memory reading, in row order.
    static std::vector<OffenderInput> inputs(const std::vector<ProcessRow>& rows);

    friend bool operator==(const OffenderInput&, const OffenderInput&) = default;
};

// Per-app usage summed over the intervals since the last drain, weighted by
// each interval's length; drained into the heaviest apps by CPU, memory and
// disk, with a few places kept for apps heavy only on the network.
class OffenderAccumulator {
public:
    // Ignored unless `seconds` is positive and finite. Readings that are
    // absent, negative or not finite count as 0.
    void add(const std::vector<OffenderInput>& inputs, double seconds);

    // Up to `limit` offenders in ranking order; empties the accumulator.
    std::vector<TimelineOffender> drain(size_t perMetric, size_t limit);

    double seconds() const { return seconds_; }
    size_t appCount() const { return accs_.size(); }

private:
    struct Acc {
        std::string name;  // as first seen, clipped
        double cpu = 0;    // percent × seconds
        double read = 0;   // bytes
        double write = 0;
        uint64_t memory = 0;  // highest seen
        double netIn = 0;
        double netOut = 0;
    };
    // A name as kept (clipped) and its normal form.
    struct Named {
        std::string clipped;
        std::string key;
    };
    const Named& named(const std::string& name);
    static constexpr size_t nameMemoLimit = 4096;

    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
    };
    std::unordered_map<std::string, Acc, KeyHash, std::equal_to<>> accs_;  // by the name's normal form
    std::unordered_map<std::string, Named> names_;  // by the name given
    double seconds_ = 0;
};

}  // namespace zentrol
