#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/network/ports/DevServerKind.h"
#include "core/network/ports/ListeningSocket.h"
#include "core/process/ProcessRow.h"

namespace zentrol {

struct DevProcessList {
    using WorkingDirectory = std::function<std::optional<std::string>(int32_t pid)>;

    // The development servers among the rows (positive pid, known CPU time),
    // with their TCP listening ports from `sockets`, in row order. Listening
    // is not required.
    static std::vector<DevProcess> build(const std::vector<ProcessRow>& rows,
                                         const std::vector<ListeningSocket>& sockets,
                                         const WorkingDirectory& workingDirectory);
};

}  // namespace zentrol
