#include "Zentrol/Live/ChartLengthSettings.h"

#include <algorithm>

#include "Zentrol/Live/ChartHistoryStore.h"
#include "Zentrol/Live/ProcessMonitor.h"
#include "core/common/SettingsKeys.h"
#include "zentrol/platform/SettingsStore.h"

namespace zentrol {

ChartLength ChartLengthSettings::stored(const SettingsStore& settings)
{
    const int64_t raw = settings.integerValue(key);
    if (raw == static_cast<int>(ChartLength::fifteenMinutes)) return ChartLength::fifteenMinutes;
    if (raw == static_cast<int>(ChartLength::fiveMinutes)) return ChartLength::fiveMinutes;
    return ChartLength::twoMinutes;
}

double ChartLengthSettings::storedInterval(const SettingsStore& settings)
{
    const auto interval = settings.exactNumber(SettingsKeys::samplingInterval);
    if (interval && (*interval == 1 || *interval == 2 || *interval == 5)) return *interval;
    return 2;
}

int64_t ChartLengthSettings::capacity(const SettingsStore& settings)
{
    const ChartLength length = stored(settings);
    const int64_t count = pointCount(length, storedInterval(settings));
    return length == ChartLength::twoMinutes ? std::min<int64_t>(count, 60) : count;
}

std::string ChartLengthSettings::label(const SettingsStore& settings)
{
    if (stored(settings) == ChartLength::twoMinutes && storedInterval(settings) == 1) return "Last 60 seconds";
    return caption(stored(settings));
}

std::vector<SystemHistoryPoint> ChartLengthSettings::series(const ProcessMonitor& monitor,
                                                            const ChartHistoryStore& store,
                                                            const SettingsStore& settings)
{
    const std::vector<SystemHistoryPoint> live = monitor.systemHistory().elements();
    if (live.empty()) return {};
    return store.history().points(stored(settings), live, live.back().date);
}

int64_t ChartLengthSettings::capacity(const ProcessMonitor& monitor) { return capacity(monitor.settings()); }

std::string ChartLengthSettings::label(const ProcessMonitor& monitor) { return label(monitor.settings()); }

std::vector<SystemHistoryPoint> ChartLengthSettings::series(const ProcessMonitor& monitor)
{
    return series(monitor, ChartHistoryStore::shared(), monitor.settings());
}

}  // namespace zentrol
