#include "core/process/ChildProcesses.h"

#include <algorithm>
#include <cmath>

namespace zentrol {

std::vector<ProcessRow> ChildProcesses::of(int32_t pid, const std::vector<ProcessRow>& rows)
{
    std::vector<ProcessRow> children;
    for (const auto& row : rows)
        if (row.sample.ppid == pid && row.sample.pid != pid && row.sample.pid > 0) children.push_back(row);
    // A NaN reading sorts as a missing one, so the order stays strict and weak.
    const auto cpu = [](const ProcessRow& row) {
        return row.cpuPercent && !std::isnan(*row.cpuPercent) ? *row.cpuPercent : -1.0;
    };
    std::sort(children.begin(), children.end(), [&](const ProcessRow& a, const ProcessRow& b) {
        if (cpu(a) != cpu(b)) return cpu(a) > cpu(b);
        return a.sample.pid > b.sample.pid;
    });
    return children;
}

}  // namespace zentrol
