#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <systemd/sd-bus.h>

namespace zentrol {

// Hears from logind that the machine is about to sleep, and holds a delay
// inhibitor so that the owner's work runs before it does: on PrepareForSleep
// (true) the owner's closure runs, then the inhibitor is let go; on wake a new
// one is taken. The owner's event loop polls `fd()` and calls `process()`.
class LogindSleepWatcher {
public:
    using OnSleep = std::function<void()>;

    static constexpr const char* inhibitorWho = "Zentrol";
    static constexpr const char* inhibitorWhy = "Giving the fans back to automatic control";

    // Nothing when the bus can't be reached or refuses the subscription.
    // `address` names another bus than the system bus.
    static std::unique_ptr<LogindSleepWatcher> connect(OnSleep onSleep,
                                                       const std::optional<std::string>& address = std::nullopt);
    ~LogindSleepWatcher();
    LogindSleepWatcher(const LogindSleepWatcher&) = delete;
    LogindSleepWatcher& operator=(const LogindSleepWatcher&) = delete;

    int fd() const;
    // The poll events the bus waits for (POLLIN, POLLOUT).
    int events() const;
    // When `process()` is due at the latest, in CLOCK_MONOTONIC microseconds;
    // nothing when there is no deadline.
    std::optional<uint64_t> deadlineMicroseconds() const;
    // Handles everything that has arrived; false once the connection is lost.
    bool process();

    bool holdsInhibitor() const { return inhibitor_ >= 0; }

private:
    LogindSleepWatcher(sd_bus* bus, OnSleep onSleep);
    void takeInhibitor();
    void releaseInhibitor();
    bool fromLogind(sd_bus_message* message);
    static int onPrepareForSleep(sd_bus_message* message, void* self, sd_bus_error* error);
    static int onInhibitReply(sd_bus_message* message, void* self, sd_bus_error* error);

    sd_bus* bus_ = nullptr;
    sd_bus_slot* match_ = nullptr;
    sd_bus_slot* inhibitCall_ = nullptr;
    OnSleep onSleep_;
    int inhibitor_ = -1;
};

}  // namespace zentrol
