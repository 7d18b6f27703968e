#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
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
    // A name as kept (clipped), and the place of its app's sums.
    struct Named {
        std::string clipped;
        size_t slot = 0;
    };
    // One app (a name's normal form): its sums within the current add, and
    // its entry among the sums since the last drain.
    struct Slot {
        std::string key;
        uint64_t added = 0;  // the add whose sums these are
        const std::string* firstName = nullptr;  // that add's first name for it
        Acc sum;
        Acc* acc = nullptr;
        uint64_t drained = 0;  // the drains before `acc` was found
    };
    const Named& named(const std::string& name);
    static constexpr size_t nameMemoLimit = 4096;

    std::unordered_map<std::string, Acc> accs_;  // by the name's normal form
    std::unordered_map<std::string, Named> names_;  // by the name given
    std::unordered_map<std::string, size_t> slotOfKey_;
    std::vector<Slot> slots_;
    std::vector<size_t> touched_;  // the slots of the current add
    uint64_t adds_ = 0;
    uint64_t drains_ = 0;
    double seconds_ = 0;
};

}  // namespace zentrol
