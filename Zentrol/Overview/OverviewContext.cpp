#include "Zentrol/Overview/OverviewContext.h"

#include "Zentrol/Live/ProcessMonitor.h"
#include "Zentrol/Live/HardwareStore.h"
#include "Zentrol/Views/IconProvider.h"
#include "core/health/HealthPhrasing.h"
#include "core/health/HealthSnapshot.h"

namespace zentrol {

TimelineState OverviewContext::state() const
{
    if (history) return history();
    return TimelineState::of(timeline, monitor.clock().now());
}

std::vector<ProcessRow> groupedRows(const ProcessMonitor& monitor)
{
    std::vector<ProcessRow> rows = monitor.appGroups();
    const auto& ungrouped = monitor.grouping().ungrouped;
    rows.insert(rows.end(), ungrouped.begin(), ungrouped.end());
    return rows;
}

QIcon appIcon(const ProcessMonitor& monitor, const ProcessRow& row)
{
    // An app group's combined row has no running application of its own pid.
    const auto& apps = monitor.runningApps();
    const auto app = apps.find(monitor.mainPID(row));
    return IconProvider::shared().icon(row, app == apps.end() ? nullptr : &app->second, monitor.desktopEntries());
}

HealthDiagnosis healthLine(const ProcessMonitor& monitor, const TimelineState& state)
{
    // A replay whose moment has not loaded yet keeps the live line until it has.
    if (!state.isReplaying() || !state.replayMoment) return monitor.hardware().health();
    if (!state.replayMoment->sample) {
        HealthDiagnosis calm = HealthDiagnosis::calm();
        calm.sentence = "Nothing was recorded at this moment.";
        return calm;
    }
    const auto& moment = *state.replayMoment;
    const auto* offenders = moment.offenders ? &*moment.offenders : nullptr;
    return HealthPhrasing::diagnose(HealthSnapshot::fromTimeline(*moment.sample, offenders));
}

}  // namespace zentrol
