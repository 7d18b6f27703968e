#pragma once

#include <optional>
#include <string>

#include "core/process/ProcessRow.h"

namespace zentrol::test {

// A row of the process list with only what grouping and naming read.
inline ProcessRow processRow(int32_t pid, std::string name, std::optional<std::string> path = std::nullopt,
                             std::optional<int32_t> responsiblePID = std::nullopt)
{
    ProcessRow r;
    r.sample.pid = pid;
    r.sample.name = std::move(name);
    r.sample.path = std::move(path);
    r.sample.responsiblePID = responsiblePID;
    return r;
}

}  // namespace zentrol::test
