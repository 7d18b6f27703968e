#pragma once

namespace zentrol {

// The pulse a tile shows under load: slower and fainter at rest, faster and
// brighter at full load.
struct Breathing {
    static constexpr double slowestPeriod = 4.0;
    static constexpr double fastestPeriod = 0.9;

    // Seconds per breath for a load 0–1.
    static double period(double load);
    // 0.25 at the start of each period, brightest at its middle. `time` is
    // any steadily increasing clock in seconds.
    static double opacity(double load, double time);
};

}  // namespace zentrol
