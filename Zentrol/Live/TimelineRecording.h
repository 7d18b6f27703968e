#pragma once

#include "core/history/TimelineOffender.h"
#include "core/history/TimelineSample.h"

namespace zentrol {

// What the live monitor hands to the history file. The recorder queues each
// record for its own serial queue and returns at once; called on the GUI thread.
class TimelineRecording {
public:
    virtual ~TimelineRecording() = default;
    virtual void record(const TimelineSample& sample) = 0;
    virtual void record(const TimelineOffenderSnapshot& offenders) = 0;
};

}  // namespace zentrol
