#pragma once

#include <cstddef>
#include <vector>

#include "core/common/Date.h"
#include "core/history/TimelineOffender.h"
#include "core/history/TimelineSample.h"

namespace zentrol {

// Turns many short records into fewer long ones: values are averaged with
// each record weighted by the time it stands for; peaks and levels take the
// maximum. Inputs are sorted by date.
struct TimelineDownsampler {
    // One aggregate per bucket that holds data, dated at the bucket's middle,
    // over `buckets` equal parts of [from, to).
    static std::vector<TimelineSample> series(const std::vector<TimelineSample>& samples, Date from, Date to,
                                              int buckets);

    // Rolls samples up into buckets of `interval` seconds counted from 1970; a
    // lone sample already that long is kept as it is.
    static std::vector<TimelineSample> downsample(const std::vector<TimelineSample>& samples, double interval);

    // The same for offender snapshots, re-ranking each bucket's apps into at
    // most `limit` places.
    static std::vector<TimelineOffenderSnapshot> downsampleOffenders(
        const std::vector<TimelineOffenderSnapshot>& snapshots, size_t limit, double interval);
};

}  // namespace zentrol
