#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "core/common/Date.h"
#include "core/network/ports/DevServerKind.h"
#include "core/process/ProcessRow.h"

namespace zentrol {

// Whether one development server sits idle.
class DevIdleState {
public:
    struct Idle {
        Date since;
        friend bool operator==(const Idle&, const Idle&) = default;
    };
    struct BarelyUsed {
        double upFor = 0;  // process age in seconds
        friend bool operator==(const BarelyUsed&, const BarelyUsed&) = default;
    };
    struct Active {
        friend bool operator==(const Active&, const Active&) = default;
    };

    static DevIdleState idle(Date since) { return DevIdleState(Idle{since}); }
    static DevIdleState barelyUsed(double upFor) { return DevIdleState(BarelyUsed{upFor}); }
    static DevIdleState active() { return DevIdleState(Active{}); }

    const std::variant<Idle, BarelyUsed, Active>& value() const { return value_; }
    bool isIdle() const { return !std::holds_alternative<Active>(value_); }
    // "idle 20 min", "up 3 days, barely used"; none when active.
    std::optional<std::string> label(Date now) const;

    friend bool operator==(const DevIdleState&, const DevIdleState&) = default;

private:
    explicit DevIdleState(std::variant<Idle, BarelyUsed, Active> v) : value_(v) {}
    std::variant<Idle, BarelyUsed, Active> value_;
};

// Remembers, per pid, when each development server last did real work.
// Stepped with the current date; it keeps no timer.
class DevIdleTracker {
public:
    static constexpr double idleAfterSeconds = 900;
    static constexpr double activeCPUPercent = 0.2;
    static constexpr double activeDiskBytesPerSec = 262144;
    static constexpr double barelyUsedAfterSeconds = 86400;
    static constexpr double barelyUsedCPUPercent = 0.2;

    void update(const std::vector<ProcessRow>& rows, Date now);
    DevIdleState state(int32_t pid, const ProcessRow* row, Date now) const;
    std::optional<double> idleSeconds(int32_t pid, const ProcessRow* row, Date now) const;
    void reset() { tracks_.clear(); }

    size_t trackCount() const { return tracks_.size(); }

private:
    struct Track {
        std::optional<Date> startTime;
        Date firstSeen;
        Date lastActive;
        std::optional<uint64_t> lastCPUTimeNs;
        std::optional<uint64_t> lastDisk;
        Date lastDate;
    };
    std::unordered_map<int32_t, Track> tracks_;
};

// A set of idle development servers in one line.
struct IdleDevSummary {
    int64_t count = 0;
    uint64_t memoryBytes = 0;
    std::vector<uint16_t> ports;  // distinct, ascending

    explicit IdleDevSummary(const std::vector<DevProcess>& processes);
    IdleDevSummary(int64_t count, uint64_t memoryBytes, std::vector<uint16_t> ports)
        : count(count), memoryBytes(memoryBytes), ports(std::move(ports))
    {
    }

    // "2 dev servers idle · 1.2 GB · ports 3000, 5173"
    std::string text() const;
    // "Freed 1.2 GB and ports 3000, 5173"
    static std::string freedText(uint64_t memoryBytes, std::vector<uint16_t> ports);

    friend bool operator==(const IdleDevSummary&, const IdleDevSummary&) = default;
};

// "0 min" … "59 min", "1 h" … "47 h", then whole days.
std::string idleDurationText(double seconds);

}  // namespace zentrol
