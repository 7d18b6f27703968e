#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/common/Clock.h"
#include "core/process/HelperProtocol.h"
#include "core/process/ProcessSample.h"
#include "core/system/HelperFanStatus.h"

namespace zentrol {

// The app's one link to the privileged helper daemon over its Unix socket:
// made on first use while the helper is enabled, checked to be root running
// the installed helper, dropped when it ends (the next request makes a new
// one). Every call tolerates a helper that is absent, slow, or not the
// helper: callers get nothing, or a reply without status, and carry on.
// Thread-safe; replies and completions arrive on the connection's reader
// thread.
class HelperConnection {
public:
    static constexpr double taskInfoWait = 0.5;
    static constexpr double taskInfoBackoff = 30;

    struct Options {
        std::string socketPath;
        std::string helperExecutable;  // what the peer must be running
        uint32_t helperUID = 0;
        const Clock* clock = &SystemClock::shared();
    };

    explicit HelperConnection(Options options);
    ~HelperConnection();
    HelperConnection(const HelperConnection&) = delete;
    HelperConnection& operator=(const HelperConnection&) = delete;

    // The installed helper at its socket.
    static HelperConnection& shared();

    void setEnabled(bool enabled);
    bool isEnabled() const;

    // Fills the samples the app could not read from the helper's counters;
    // how many were completed. Waits at most half a second; after a time-out
    // or a reply that doesn't decode, asks nothing for 30 s.
    size_t completeTaskCounters(std::vector<ProcessSample>& samples);

    // Status and applied rpm; no status when no reply could be had. False
    // (without calling `completion`) when the helper is not enabled.
    using FanCompletion = std::function<void(std::optional<HelperFanStatus>, double appliedRPM)>;
    bool setFan(int64_t index, double rpm, double leaseSeconds, FanCompletion completion);
    // True in the completion when the helper answered 0. Index -1: every fan.
    bool restoreAutomatic(int64_t index, std::function<void(bool)> completion = {});
    // Every fan back to automatic, waiting at most `timeout` seconds.
    void restoreAllFans(double timeout);

    // After the current connection ended (not when it was dropped on purpose).
    void setOnInterrupted(std::function<void()> handler);

    // When task counters may be asked for again.
    std::optional<Date> taskInfoBackoffUntil() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace zentrol
