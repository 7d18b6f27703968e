#pragma once

#include <vector>

#include "core/health/HealthSnapshot.h"
#include "core/process/ProcessRow.h"

namespace zentrol {

// The app using the most CPU, memory, disk and energy among `apps`, as the
// health snapshot names them; none where no app uses any.
void setTopApps(HealthSnapshot& health, const std::vector<ProcessRow>& apps);

}  // namespace zentrol
