#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/status/ChartHistory.h"

namespace zentrol {

class ChartHistoryStore;
class ProcessMonitor;
class SettingsStore;

// The stored chart length ("zentrol.appearance.chartLength") and what the
// small charts make of it: points held, caption, the series to draw. The
// overview's tiles, the menu-bar glyphs and their panels all ask here.
struct ChartLengthSettings {
    static constexpr std::string_view key = "zentrol.appearance.chartLength";

    // 300 and 900 name the longer lengths; anything else, or nothing, two minutes.
    static ChartLength stored(const SettingsStore& settings);
    // Exactly 1, 2 or 5 s; anything else counts as 2.
    static double storedInterval(const SettingsStore& settings);
    static int64_t capacity(const SettingsStore& settings);
    static std::string label(const SettingsStore& settings);
    // Oldest first: the monitor's own points for two minutes, the thinned
    // history with the newest live point for the longer lengths.
    static std::vector<SystemHistoryPoint> series(const ProcessMonitor& monitor, const ChartHistoryStore& store,
                                                  const SettingsStore& settings);

    // The same, from the monitor's settings and the shared chart history.
    static int64_t capacity(const ProcessMonitor& monitor);
    static std::string label(const ProcessMonitor& monitor);
    static std::vector<SystemHistoryPoint> series(const ProcessMonitor& monitor);
};

}  // namespace zentrol
