#include "core/health/HealthSnapshot.h"

#include "core/history/TimelineMetric.h"

namespace zentrol {
namespace {

std::optional<HealthApp> topApp(const TimelineOffenderSnapshot* snapshot, TimelineMetric metric)
{
    if (!snapshot) return std::nullopt;
    // Ranked by the figure, equal figures by name; nothing at or below zero.
    const auto top = snapshot->top(metric, 1);
    if (top.empty()) return std::nullopt;
    return HealthApp::fromOffender(top.front());
}

}  // namespace

HealthApp HealthApp::fromRow(const ProcessRow& row)
{
    return HealthApp{row.sample.name, row.sample.pid, row.cpuPercent, row.memoryBytes(), row.diskReadRate(),
                     row.diskWriteRate()};
}

HealthApp HealthApp::fromOffender(const TimelineOffender& offender)
{
    return HealthApp{offender.name,
                     std::nullopt,
                     static_cast<double>(offender.cpuPercent),
                     offender.memoryBytes,
                     static_cast<double>(offender.diskReadRate),
                     static_cast<double>(offender.diskWriteRate)};
}

HealthSnapshot HealthSnapshot::fromTimeline(const TimelineSample& sample, const TimelineOffenderSnapshot* offenders)
{
    HealthSnapshot s;
    s.date = sample.date;
    s.cpu = sample.cpu > 0 ? static_cast<double>(sample.cpu) : 0.0;
    s.thermal = sample.thermalLevel();
    s.pressure = sample.memoryPressure();
    s.memoryUsed = static_cast<double>(sample.memory);
    s.diskRead = static_cast<double>(sample.diskRead);
    s.diskWrite = static_cast<double>(sample.diskWrite);
    if (sample.batteryWatts) s.power = PowerStatus{std::nullopt, false, false, static_cast<double>(*sample.batteryWatts)};
    s.topCPU = topApp(offenders, TimelineMetric::cpu);
    s.topMemory = topApp(offenders, TimelineMetric::memory);
    s.topDisk = topApp(offenders, TimelineMetric::disk);
    s.topEnergy = s.topCPU;
    return s;
}

}  // namespace zentrol
