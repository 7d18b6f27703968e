#pragma once

#include <optional>
#include <vector>

#include "core/history/TimelineOffender.h"
#include "core/history/TimelineSample.h"

namespace zentrol {

// What replaying one past instant shows.
struct TimelineMoment {
    static constexpr size_t topCount = 5;

    Date date;
    std::optional<TimelineSample> sample;
    std::optional<TimelineOffenderSnapshot> offenders;

    std::vector<TimelineOffender> topCPU() const { return top(TimelineMetric::cpu); }
    std::vector<TimelineOffender> topMemory() const { return top(TimelineMetric::memory); }
    std::vector<TimelineOffender> topDisk() const { return top(TimelineMetric::disk); }
    std::vector<TimelineOffender> topNetwork() const
    {
        return offenders ? offenders->topNetwork(topCount) : std::vector<TimelineOffender>{};
    }

    friend bool operator==(const TimelineMoment&, const TimelineMoment&) = default;

private:
    std::vector<TimelineOffender> top(TimelineMetric metric) const
    {
        return offenders ? offenders->top(metric, topCount) : std::vector<TimelineOffender>{};
    }
};

}  // namespace zentrol
