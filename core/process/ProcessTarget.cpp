#include "core/process/ProcessTarget.h"

#include "core/process/ProcessSafety.h"

namespace zentrol {

ProcessTarget ProcessTarget::ofRow(const ProcessRow& row, bool isGUIApp)
{
    return ProcessTarget{row.sample.pid, row.sample.startTime, row.sample.name, {}, isGUIApp,
                         ProcessSafety::runs(row.sample.kernelThread)};
}

std::optional<ProcessTarget> ProcessTarget::ofGroup(std::optional<int32_t> mainPID, const std::string& name,
                                                    const std::vector<ProcessRow>& rows,
                                                    const std::function<bool(int32_t)>& isGUIApp,
                                                    const std::function<std::optional<Date>(int32_t)>& startOf)
{
    const auto quit = PendingSignal::quit(mainPID, name, rows, false, isGUIApp, startOf);
    if (!quit) return std::nullopt;
    return ProcessTarget{quit->pid, quit->startTime, quit->name, quit->members, quit->isGUIApp, quit->runs};
}

PendingSignal ProcessTarget::request(PendingSignal::Kind kind, ProcessSignal signal) const
{
    PendingSignal request = PendingSignal::of(kind, pid, name, startTime);
    request.signal = signal;
    request.isGUIApp = isGUIApp;
    request.runs = runs;
    // Only a quit takes an app group's other processes along.
    if (kind == PendingSignal::Kind::quit || kind == PendingSignal::Kind::forceQuit) request.members = members;
    return request;
}

std::optional<std::string> ProcessTarget::refusal(bool isRunning, std::optional<Date> currentStart) const
{
    return ProcessSafety::identityRefusal(isRunning, startTime, currentStart);
}

}  // namespace zentrol
