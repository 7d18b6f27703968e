#pragma once

#include <vector>

#include "core/common/Date.h"
#include "core/history/TimelineOffender.h"
#include "core/history/TimelineSample.h"

namespace zentrol {

// The records of one history export: everything dated within [start, end].
struct TimelineExportData {
    Date start;
    Date end;
    std::vector<TimelineSample> samples;
    std::vector<TimelineOffenderSnapshot> offenders;

    friend bool operator==(const TimelineExportData&, const TimelineExportData&) = default;
};

}  // namespace zentrol
