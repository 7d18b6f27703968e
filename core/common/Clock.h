#pragma once

#include <atomic>
#include <cstdint>

#include "core/common/Date.h"

namespace zentrol {

// Wall and monotonic time, injected so loops, leases and cooldowns are tested
// without sleeping.
class Clock {
public:
    virtual ~Clock() = default;
    virtual Date now() const = 0;
    // Nanoseconds on a clock that never goes back and stops while the machine sleeps.
    virtual uint64_t monotonicNs() const = 0;
    // Nanoseconds on a clock that never goes back and keeps counting while the
    // machine sleeps: real time passed, whatever the wall clock is set to.
    virtual uint64_t continuousNs() const { return monotonicNs(); }
};

class SystemClock final : public Clock {
public:
    Date now() const override;
    uint64_t monotonicNs() const override;
    uint64_t continuousNs() const override;
    static const SystemClock& shared();
};

// A clock that moves only when told to.
class ManualClock final : public Clock {
public:
    explicit ManualClock(Date start = Date::fromTimeIntervalSince1970(1'700'000'000.0), uint64_t monotonicNs = 1'000'000'000)
        : wallNs_(static_cast<int64_t>(std::llround(start.timeIntervalSince1970() * 1e9))), monotonicNs_(monotonicNs),
          continuousNs_(monotonicNs)
    {
    }

    Date now() const override { return Date::fromTimeIntervalSince1970(static_cast<double>(wallNs_.load()) / 1e9); }
    uint64_t monotonicNs() const override { return monotonicNs_.load(); }
    uint64_t continuousNs() const override { return continuousNs_.load(); }

    // Moves all clocks forward together.
    void advance(double seconds)
    {
        const auto ns = static_cast<int64_t>(std::llround(seconds * 1e9));
        wallNs_ += ns;
        if (ns > 0) {
            monotonicNs_ += static_cast<uint64_t>(ns);
            continuousNs_ += static_cast<uint64_t>(ns);
        }
    }
    // Time passes while the machine sleeps: the monotonic clock stands still.
    void advanceAsleep(double seconds)
    {
        const auto ns = static_cast<int64_t>(std::llround(seconds * 1e9));
        wallNs_ += ns;
        if (ns > 0) continuousNs_ += static_cast<uint64_t>(ns);
    }
    // Moves the wall clock alone, as when the user changes the time.
    void setWall(Date date) { wallNs_ = static_cast<int64_t>(std::llround(date.timeIntervalSince1970() * 1e9)); }
    void setMonotonicNs(uint64_t ns) { monotonicNs_ = ns; }

private:
    std::atomic<int64_t> wallNs_;
    std::atomic<uint64_t> monotonicNs_;
    std::atomic<uint64_t> continuousNs_;
};

}  // namespace zentrol
