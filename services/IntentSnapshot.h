#pragma once

#include <stop_token>

#include "core/health/HealthDiagnosis.h"
#include "services/MonitorSnapshot.h"
#include "services/SamplingEngine.h"

namespace zentrol {

// A complete snapshot on demand, without the running monitor: two passes of
// a new engine one second apart, processes and every reading included; the
// second is returned, so its rates cover that second. Blocks for the second;
// a stop request ends the wait at once and the second pass is taken then.
MonitorSnapshot freshIntentSnapshot(std::stop_token stop = {});
// The same over a given engine, which should be new.
MonitorSnapshot freshIntentSnapshot(SamplingEngine& engine, std::stop_token stop = {});

// What the health diagnosis reads of a snapshot, its processes grouped into
// apps as the command-line reports group them.
HealthSnapshot healthSnapshot(const MonitorSnapshot& snapshot);
// The one-sentence health diagnosis of that, every condition considered and
// no history.
HealthDiagnosis healthDiagnosis(const MonitorSnapshot& snapshot);

}  // namespace zentrol
