#pragma once

#include <vector>

#include "core/status/MenuBarMetric.h"
#include "core/process/ProcessRow.h"

namespace zentrol {

// The processes behind a menu-bar metric.
struct Contributors {
    // Rows whose figure for the metric is above 0, largest first, equal
    // figures by lower pid, at most `limit`. Network and GPU have no
    // per-process figure: always empty.
    static std::vector<ProcessRow> top(MenuBarMetric metric, const std::vector<ProcessRow>& rows, long limit);
};

}  // namespace zentrol
