#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/process/ProcessRow.h"

namespace zentrol {

struct ParentChain {
    // The process's known ancestors as (pid, name), outermost first and the
    // direct parent last; the walk stops at a loop, a process that is its own
    // parent, or a parent that is not among the rows.
    static std::vector<std::pair<int32_t, std::string>> ancestors(int32_t pid, const std::vector<ProcessRow>& rows);
    // The same walk over any listing: `find` gives the process known under a
    // pid, or none where the walk stops.
    static std::vector<std::pair<int32_t, std::string>> ancestors(
        int32_t pid, const std::function<const ProcessSample*(int32_t)>& find);
};

}  // namespace zentrol
