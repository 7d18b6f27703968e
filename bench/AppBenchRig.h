#pragma once

// What the benchmarks of the app share: one offscreen application for the
// program, stand-ins for what the live monitor runs on, and this machine's
// own samples.

#include <QApplication>

#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Zentrol/Live/SamplingLoop.h"
#include "Zentrol/Live/TickSource.h"
#include "Zentrol/Live/TimelineRecording.h"
#include "services/ProcessNetworkSampler.h"
#include "services/SamplingEngine.h"

namespace zentrol::bench {

// The application, made on first use and never destroyed: at exit Qt's own
// globals (fonts, the platform plugin) go before a static application
// would, and its destructor would reach into them.
inline QApplication& app()
{
    static QApplication* application = [] {
        static int argc = 1;
        static char name[] = "bench";
        static char* argv[] = {name, nullptr};
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *application;
}

class NoSleeper final : public Sleeper {
public:
    Handle sleep(double, double, std::function<void()>) override { return ++next; }
    void cancel(Handle) override {}
    Handle next = 0;
};

// Ticks are applied by hand: the loop's requests are dropped.
class ManualTicks final : public TickSource {
public:
    void sample(const TickRequest&, ProcessNetworkSampler&, std::function<void(TickResult)>) override {}
};

class NoCounters final : public ProcessNetworkSource {
public:
    std::optional<std::vector<ProcessNetworkCounters>> readCounters() override { return std::nullopt; }
};

class NoRecording final : public TimelineRecording {
public:
    void record(const TimelineSample&) override {}
    void record(const TimelineOffenderSnapshot&) override {}
};

// Consecutive full samples of this machine, `spacing` apart, each with its
// processes' rates over the one before.
inline std::vector<MonitorSnapshot> machineSnapshots(size_t count, std::chrono::milliseconds spacing = std::chrono::milliseconds(300))
{
    SamplingEngine engine;
    (void)engine.sample(HostReadings::all(), true);
    std::vector<MonitorSnapshot> out;
    for (size_t i = 0; i < count; ++i) {
        std::this_thread::sleep_for(spacing);
        out.push_back(engine.sample(HostReadings::all(), true));
    }
    return out;
}

inline std::vector<ProcessRow> machineRows() { return machineSnapshots(1).front().rows; }

}  // namespace zentrol::bench
