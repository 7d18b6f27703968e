#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "zentrol/platform/ToolRunner.h"

namespace zentrol {

// Runs programs with posix_spawn in their own process group. On time-out the
// group gets SIGTERM, then SIGKILL after the grace period. The program is
// only reaped once nothing more will be sent, so no signal can reach a
// recycled pid.
class LinuxToolRunner final : public ToolRunner {
public:
    ToolResult run(const ToolRequest& request) override;
    static LinuxToolRunner& shared();
};

}  // namespace zentrol
