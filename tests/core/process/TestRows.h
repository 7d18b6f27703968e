#pragma once

#include <string>

#include "core/process/ProcessRow.h"

namespace zentrol::test {

// A row with a pid, a name and whatever the test sets next, in one expression.
struct RowBuilder {
    ProcessRow row;

    explicit RowBuilder(int32_t pid, std::string name = {}, int32_t ppid = 1)
    {
        row.sample.pid = pid;
        row.sample.ppid = ppid;
        row.sample.name = name.empty() ? "p" + std::to_string(pid) : std::move(name);
    }
    RowBuilder& path(std::string p) { return row.sample.path = std::move(p), *this; }
    RowBuilder& user(uint32_t uid, std::string name) { return row.sample.uid = uid, row.sample.userName = std::move(name), *this; }
    RowBuilder& cpu(std::optional<double> v) { return row.cpuPercent = v, *this; }
    RowBuilder& energy(std::optional<double> v) { return row.energyImpact = v, *this; }
    RowBuilder& resident(uint64_t v) { return row.sample.residentBytes = v, *this; }
    RowBuilder& footprint(uint64_t v) { return row.sample.footprintBytes = v, *this; }
    RowBuilder& threads(int64_t v) { return row.sample.threads = v, *this; }
    RowBuilder& started(double since1970) { return row.sample.startTime = Date::fromTimeIntervalSince1970(since1970), *this; }
    RowBuilder& rates(ProcessIORates r) { return row.ioRates = r, *this; }
    RowBuilder& responsible(int32_t pid) { return row.sample.responsiblePID = pid, *this; }
    RowBuilder& denied() { return row.sample.accessDenied = true, *this; }
    operator ProcessRow() const { return row; }
};

inline std::vector<int32_t> pids(const std::vector<ProcessRow>& rows)
{
    std::vector<int32_t> out;
    for (const auto& r : rows) out.push_back(r.sample.pid);
    return out;
}

}  // namespace zentrol::test
