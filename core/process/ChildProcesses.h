#pragma once

#include <cstdint>
#include <vector>

#include "core/process/ProcessRow.h"

namespace zentrol {

struct ChildProcesses {
    // The rows whose parent is `pid`, busiest first (no CPU reading counts as
    // -1), equal CPU by the higher pid first.
    static std::vector<ProcessRow> of(int32_t pid, const std::vector<ProcessRow>& rows);
};

}  // namespace zentrol
