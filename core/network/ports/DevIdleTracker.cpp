#include "core/network/ports/DevIdleTracker.h"

#include <algorithm>
#include <cmath>

#include "core/common/Numeric.h"
#include "core/system/ZentrolFormat.h"

namespace zentrol {
namespace {

constexpr std::string_view separator = " \xC2\xB7 ";  // " · "

std::string joinedPorts(const std::vector<uint16_t>& ports, size_t limit)
{
    std::string out;
    for (size_t i = 0; i < ports.size() && i < limit; ++i) {
        if (i) out += ", ";
        out += std::to_string(ports[i]);
    }
    return out;
}

std::optional<uint64_t> diskTotal(const ProcessRow& row)
{
    if (!row.sample.io) return std::nullopt;
    return row.sample.io->diskBytesRead + row.sample.io->diskBytesWritten;
}

}  // namespace

std::optional<std::string> DevIdleState::label(Date now) const
{
    if (const auto* idle = std::get_if<Idle>(&value_)) return "idle " + idleDurationText(now - idle->since);
    if (const auto* barely = std::get_if<BarelyUsed>(&value_))
        return "up " + idleDurationText(barely->upFor) + ", barely used";
    return std::nullopt;
}

void DevIdleTracker::update(const std::vector<ProcessRow>& rows, Date now)
{
    std::unordered_map<int32_t, Track> next;
    for (const auto& row : rows) {
        const ProcessSample& sample = row.sample;
        if (sample.pid <= 0) continue;
        std::optional<Track> old;
        if (const auto it = tracks_.find(sample.pid); it != tracks_.end()) old = it->second;
        if (old && old->startTime && sample.startTime && std::abs(*old->startTime - *sample.startTime) >= 0.001)
            old.reset();  // the pid now belongs to another process

        const auto disk = diskTotal(row);
        Track track;
        if (!old) {
            track = Track{sample.startTime, now, now, sample.cpuTimeNs, disk, now};
        } else {
            track = *old;
            const double dt = now - old->lastDate;
            if (dt > 0) {
                bool active = false;
                if (sample.cpuTimeNs && old->lastCPUTimeNs && *sample.cpuTimeNs >= *old->lastCPUTimeNs) {
                    const double seconds = static_cast<double>(*sample.cpuTimeNs - *old->lastCPUTimeNs) / 1e9;
                    if (seconds / dt * 100 >= activeCPUPercent) active = true;
                }
                if (disk && old->lastDisk && *disk >= *old->lastDisk &&
                    static_cast<double>(*disk - *old->lastDisk) / dt >= activeDiskBytesPerSec)
                    active = true;
                if (active) track.lastActive = now;
                if (sample.cpuTimeNs) track.lastCPUTimeNs = sample.cpuTimeNs;
                if (disk) track.lastDisk = disk;
                track.lastDate = now;
            }
        }
        next[sample.pid] = track;
    }
    tracks_ = std::move(next);
}

DevIdleState DevIdleTracker::state(int32_t pid, const ProcessRow* row, Date now) const
{
    const auto it = tracks_.find(pid);
    if (it == tracks_.end()) return DevIdleState::active();
    const Track& track = it->second;
    const double quiet = now - track.lastActive;
    if (row && row->sample.startTime && row->sample.cpuTimeNs) {
        const double age = now - *row->sample.startTime;
        if (age >= barelyUsedAfterSeconds) {
            const double lifetimePercent = static_cast<double>(*row->sample.cpuTimeNs) / 1e9 / age * 100;
            if (lifetimePercent < barelyUsedCPUPercent && quiet >= idleAfterSeconds)
                return DevIdleState::barelyUsed(age);
        }
    }
    if (quiet >= idleAfterSeconds) return DevIdleState::idle(track.lastActive);
    return DevIdleState::active();
}

std::optional<double> DevIdleTracker::idleSeconds(int32_t pid, const ProcessRow* row, Date now) const
{
    const DevIdleState s = state(pid, row, now);
    if (const auto* idle = std::get_if<DevIdleState::Idle>(&s.value())) return now - idle->since;
    if (std::holds_alternative<DevIdleState::BarelyUsed>(s.value())) return now - tracks_.at(pid).lastActive;
    return std::nullopt;
}

IdleDevSummary::IdleDevSummary(const std::vector<DevProcess>& processes)
    : count(static_cast<int64_t>(processes.size()))
{
    for (const auto& p : processes) {
        memoryBytes += p.memoryBytes.value_or(0);
        ports.insert(ports.end(), p.ports.begin(), p.ports.end());
    }
    std::sort(ports.begin(), ports.end());
    ports.erase(std::unique(ports.begin(), ports.end()), ports.end());
}

std::string IdleDevSummary::text() const
{
    std::string out = count == 1 ? std::string("1 dev server idle") : std::to_string(count) + " dev servers idle";
    if (memoryBytes != 0) out += std::string(separator) + ZentrolFormat::bytes(memoryBytes);
    if (!ports.empty()) {
        out += std::string(separator) + (ports.size() == 1 ? "port " : "ports ") + joinedPorts(ports, 6);
        if (ports.size() >= 7) out += "\xE2\x80\xA6";  // "…"
    }
    return out;
}

std::string IdleDevSummary::freedText(uint64_t memoryBytes, std::vector<uint16_t> ports)
{
    std::string out = "Freed " + ZentrolFormat::bytes(memoryBytes);
    if (!ports.empty()) {
        std::sort(ports.begin(), ports.end());
        out += std::string(" and ") + (ports.size() == 1 ? "port " : "ports ") + joinedPorts(ports, ports.size());
    }
    return out;
}

std::string idleDurationText(double seconds)
{
    if (std::isnan(seconds) || seconds < 0) seconds = 0;
    const int64_t minutes = Numeric::saturatingInt64(seconds / 60);
    if (minutes <= 59) return std::to_string(minutes) + " min";
    if (minutes <= 2879) return std::to_string(minutes / 60) + " h";
    return std::to_string(minutes / 1440) + " days";
}

}  // namespace zentrol
