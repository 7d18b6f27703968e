#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace zentrol {

// Waits on the monotonic clock; the app's runs QTimers on the GUI thread,
// tests fire the waits by hand.
class Sleeper {
public:
    using Handle = uint64_t;
    virtual ~Sleeper() = default;
    // Calls `wake` once, on the thread that asked, about `seconds` from now;
    // it may come up to `tolerance` seconds late, so wake-ups can be joined.
    virtual Handle sleep(double seconds, double tolerance, std::function<void()> wake) = 0;
    // A cancelled wait never calls its `wake`.
    virtual void cancel(Handle handle) = 0;
};

// The monitor's sampling task as a state machine: a full tick at once, a
// pause of 0.5 s in the foreground, then waits of the period chosen before
// each one, each followed by a tick, until cancelled. A cancelled run never
// continues, and the tick it had started learns of it through its token, so
// a sample taken for it is dropped. GUI thread only.
class SamplingLoop {
public:
    enum class State {
        stopped,   // no run
        ticking,   // waiting for a tick's sample
        settling,  // the 0.5 s after the first tick, in the foreground
        waiting,   // the period before the next tick
    };

    // Read before each wait.
    struct Plan {
        double period = 2;
        double tolerance = 0.2;
        friend bool operator==(const Plan&, const Plan&) = default;
    };

    // True once the run that started the tick has been cancelled.
    using Cancelled = std::function<bool()>;

    struct Callbacks {
        std::function<bool()> isForeground;
        std::function<Plan(bool foreground)> plan;
        // Whether a background tick must sample processes.
        std::function<bool()> processesDue;
        // One tick; calls `done` when it has been applied (or dropped).
        std::function<void(bool includeProcesses, Cancelled cancelled, std::function<void()> done)> tick;
    };

    static constexpr double settleSeconds = 0.5;

    SamplingLoop(Sleeper& sleeper, Callbacks callbacks);
    ~SamplingLoop();
    SamplingLoop(const SamplingLoop&) = delete;
    SamplingLoop& operator=(const SamplingLoop&) = delete;

    State state() const { return state_; }
    bool isRunning() const { return state_ != State::stopped; }
    // Starts a run with a full tick; nothing when one runs.
    void start();
    // Ends the run: its wait is cancelled, its tick's result dropped.
    void cancel();

private:
    struct Run;

    void afterFirstTick(const std::shared_ptr<Run>& run);
    void waitForNext(const std::shared_ptr<Run>& run);
    void afterWait(const std::shared_ptr<Run>& run, bool foreground);
    void tick(const std::shared_ptr<Run>& run, bool includeProcesses, void (SamplingLoop::*next)(const std::shared_ptr<Run>&));

    Sleeper& sleeper_;
    Callbacks callbacks_;
    State state_ = State::stopped;
    std::shared_ptr<Run> run_;
};

}  // namespace zentrol
