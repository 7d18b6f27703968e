#include "Zentrol/Overview/TileReading.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Zentrol/Live/ChartLengthSettings.h"
#include "Zentrol/Live/ProcessMonitor.h"
#include "Zentrol/Live/HardwareStore.h"
#include "Zentrol/Live/TimelineModel.h"
#include "core/common/Numeric.h"
#include "core/status/TileStatus.h"
#include "core/system/DisplayUnits.h"
#include "core/system/SensorFormat.h"
#include "core/system/VolumeList.h"
#include "core/system/ZentrolFormat.h"

namespace zentrol {
namespace {

constexpr double diskFloor = 1'048'576;
constexpr double networkFloor = 262'144;

std::string oneDecimal(double value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", value);
    return buffer;
}

StatusLevel levelOf(TileKind kind, std::optional<double> value) { return StatusThresholds::standard(kind).level(value); }

const char* thermalName(ThermalLevel level)
{
    switch (level) {
    case ThermalLevel::nominal: return "Nominal";
    case ThermalLevel::fair: return "Fair";
    case ThermalLevel::serious: return "Serious";
    case ThermalLevel::critical: return "Critical";
    }
    return "Nominal";
}

bool throttling(ThermalLevel level) { return level == ThermalLevel::serious || level == ThermalLevel::critical; }

std::vector<SystemHistoryPoint> livePoints(const ProcessMonitor& monitor)
{
    std::vector<SystemHistoryPoint> points = ChartLengthSettings::series(monitor);
    // A chart draws at most the points it holds.
    const auto capacity = static_cast<size_t>(chartCapacity(monitor));
    if (points.size() > capacity) points.erase(points.begin(), points.end() - static_cast<std::ptrdiff_t>(capacity));
    return points;
}

TileReading unavailable(TileKind kind, std::string detail)
{
    TileReading r;
    r.kind = kind;
    r.value = std::string(ZentrolFormat::placeholder);
    r.detail = std::move(detail);
    r.available = false;
    return r;
}

}  // namespace

TimelineState TimelineState::of(const TimelineModel& timeline, Date now)
{
    TimelineState state;
    state.isEnabled = timeline.isEnabled();
    state.zoom = timeline.zoom();
    state.replayDate = timeline.replayDate();
    state.replayMoment = timeline.replayMoment();
    state.series = timeline.series();
    state.slowMoments = timeline.slowMoments();
    // The model's window once it has loaded one; the clock before that.
    state.windowEnd = timeline.series().empty() ? now : timeline.windowEnd();
    return state;
}

std::string percentValue(std::optional<double> fraction)
{
    if (!fraction || !std::isfinite(*fraction)) return std::string(ZentrolFormat::placeholder);
    return std::to_string(Numeric::saturatingInt64(Numeric::nearest(*fraction * 100)));
}

std::pair<std::string, std::string> splitValue(const std::string& text)
{
    const auto space = text.find(' ');
    if (space == std::string::npos) return {text, ""};
    return {text.substr(0, space), text.substr(space + 1)};
}

ChartLength chartLengthSetting(const ProcessMonitor& monitor) { return ChartLengthSettings::stored(monitor.settings()); }

int64_t chartCapacity(const ProcessMonitor& monitor) { return ChartLengthSettings::capacity(monitor); }

std::string chartLengthLabel(const ProcessMonitor& monitor) { return ChartLengthSettings::label(monitor); }

TileReading TileReading::live(TileKind kind, const ProcessMonitor& monitor)
{
    TileReading r;
    r.kind = kind;
    const auto points = kind == TileKind::thermal || kind == TileKind::battery ? std::vector<SystemHistoryPoint>{}
                                                                                 : livePoints(monitor);
    switch (kind) {
    case TileKind::cpu: {
        const auto& cpu = monitor.systemCPU();
        std::optional<double> fraction;
        if (cpu) fraction = std::min(cpu->user + cpu->system, 1.0);
        r.value = percentValue(fraction);
        r.unit = "%";
        r.detail = cpu ? "User " + ZentrolFormat::percent(cpu->user) + " \u00B7 System " + ZentrolFormat::percent(cpu->system)
                       : "Measuring\u2026";
        r.level = levelOf(kind, fraction);
        r.load = TileStatus::load(kind, fraction);
        for (const auto& p : points) r.history.push_back(p.cpuTotal() * 100);
        r.maxValue = 100;
        break;
    }
    case TileKind::memory: {
        const auto& memory = monitor.memory();
        std::optional<double> fraction;
        if (memory) {
            std::tie(r.value, r.unit) = splitValue(ZentrolFormat::bytes(memory->usedBytes()));
            r.detail = "of " + ZentrolFormat::bytes(memory->totalBytes) + " \u00B7 pressure " +
                       std::string(monitor.pressure() == MemoryPressure::critical  ? "critical"
                                   : monitor.pressure() == MemoryPressure::warning ? "warning"
                                                                                   : "normal");
            fraction = memory->usedFraction();
        } else {
            r.value = std::string(ZentrolFormat::placeholder);
        }
        r.level = TileStatus::memoryLevel(fraction, monitor.pressure());
        r.load = TileStatus::load(kind, fraction);
        for (const auto& p : points) r.history.push_back(p.memoryUsed * 100);
        r.maxValue = 100;
        break;
    }
    case TileKind::disk: {
        const auto& disk = monitor.disk();
        std::optional<double> total;
        if (disk) total = disk->inPerSec + disk->outPerSec;
        std::tie(r.value, r.unit) = splitValue(ZentrolFormat::byteRate(total));
        r.detail = disk ? "R " + ZentrolFormat::byteRate(disk->inPerSec) + " \u00B7 W " + ZentrolFormat::byteRate(disk->outPerSec)
                        : "Measuring\u2026";
        r.level = levelOf(kind, total);
        if (const auto& volume = monitor.hardware().startupVolume()) {
            r.detail = volume->freeText() + " \u00B7 " + r.detail;
            r.level = std::max(r.level, FreeSpaceStatus::level(*volume));
        }
        r.load = TileStatus::load(kind, total);
        r.secondary.emplace();
        for (const auto& p : points) {
            r.history.push_back(p.diskRead);
            r.secondary->push_back(p.diskWrite);
        }
        r.floor = diskFloor;
        break;
    }
    case TileKind::network: {
        const auto& network = monitor.network();
        std::optional<double> total;
        if (network) total = network->inPerSec + network->outPerSec;
        std::tie(r.value, r.unit) = splitValue(DisplayUnits::currentRateText(total));
        r.detail = network ? "\u2193 " + DisplayUnits::currentRateText(network->inPerSec) + " \u00B7 \u2191 " +
                                 DisplayUnits::currentRateText(network->outPerSec)
                           : "Measuring\u2026";
        r.level = levelOf(kind, total);
        r.load = TileStatus::load(kind, total);
        r.secondary.emplace();
        for (const auto& p : points) {
            r.history.push_back(p.networkIn);
            r.secondary->push_back(p.networkOut);
        }
        r.floor = networkFloor;
        break;
    }
    case TileKind::gpu: {
        const auto gpu = monitor.gpu();
        if (gpu) {
            r.value = percentValue(gpu);
            r.unit = "%";
            r.detail = "Device utilisation";
            r.level = levelOf(kind, gpu);
        } else {
            r.value = std::string(ZentrolFormat::placeholder);
            r.detail = "Not reported on this Mac";
            r.available = false;
        }
        r.load = TileStatus::load(kind, gpu);
        for (const auto& p : points) r.history.push_back(p.gpu.value_or(0) * 100);
        r.maxValue = 100;
        break;
    }
    case TileKind::thermal: {
        const ThermalLevel thermal = monitor.thermal();
        r.value = thermalName(thermal);
        r.level = TileStatus::thermalLevel(thermal);
        r.load = static_cast<double>(static_cast<int>(thermal)) / 3.0;
        std::optional<double> cpuTemperature;
        if (const auto& sensors = monitor.hardware().sensors())
            if (auto hottest = sensors->hottest(SensorGroup::cpu)) cpuTemperature = hottest->celsius;
        if (cpuTemperature)
            r.detail = "CPU " + SensorFormat::compactTemperatureText(cpuTemperature) + " \u00B7 " +
                       (throttling(thermal) ? "limiting performance" : "no throttling");
        else
            r.detail = throttling(thermal) ? "macOS is limiting performance" : "No throttling";
        break;
    }
    case TileKind::battery: {
        const auto& power = monitor.power();
        if (!power) return unavailable(kind, "No battery");
        if (power->watts) {
            r.value = oneDecimal(*power->watts);
            r.unit = "W";
        } else if (power->percent) {
            r.value = std::to_string(*power->percent);
            r.unit = "%";
        } else {
            r.value = std::string(ZentrolFormat::placeholder);
        }
        r.detail = power->summary();
        r.level = TileStatus::batteryLevel(power);
        r.load = TileStatus::load(kind, power->watts);
        r.floor = 10;
        break;
    }
    }
    return r;
}

TileReading TileReading::recorded(TileKind kind, const TimelineMoment& moment, const std::vector<TimelineSample>& samples)
{
    if (!moment.sample) {
        TileReading r = unavailable(kind, "Nothing recorded");
        return r;
    }
    const TimelineSample& s = *moment.sample;
    TileReading r;
    r.kind = kind;
    switch (kind) {
    case TileKind::cpu:
        r.value = percentValue(static_cast<double>(s.cpu));
        r.unit = "%";
        r.detail = "Peak " + percentValue(static_cast<double>(s.cpuPeak)) + "%";
        r.level = levelOf(kind, static_cast<double>(s.cpu));
        r.load = static_cast<double>(s.cpu);
        for (const auto& x : samples) r.history.push_back(static_cast<double>(x.cpu) * 100);
        r.maxValue = 100;
        break;
    case TileKind::memory: {
        const MemoryPressure pressure = s.pressure == 4   ? MemoryPressure::critical
                                        : s.pressure == 2 ? MemoryPressure::warning
                                                          : MemoryPressure::normal;
        r.value = percentValue(static_cast<double>(s.memory));
        r.unit = "%";
        r.detail = std::string("Pressure ") + (pressure == MemoryPressure::critical  ? "critical"
                                               : pressure == MemoryPressure::warning ? "warning"
                                                                                     : "normal");
        r.level = TileStatus::memoryLevel(static_cast<double>(s.memory), pressure);
        r.load = static_cast<double>(s.memory);
        for (const auto& x : samples) r.history.push_back(static_cast<double>(x.memory) * 100);
        r.maxValue = 100;
        break;
    }
    case TileKind::disk:
    case TileKind::network: {
        const bool disk = kind == TileKind::disk;
        const double first = disk ? s.diskRead : s.networkIn;
        const double second = disk ? s.diskWrite : s.networkOut;
        const auto text = [disk](double v) { return disk ? ZentrolFormat::byteRate(v) : DisplayUnits::currentRateText(v); };
        std::tie(r.value, r.unit) = splitValue(text(first + second));
        r.detail = disk ? "R " + text(first) + " \u00B7 W " + text(second)
                        : "\u2193 " + text(first) + " \u00B7 \u2191 " + text(second);
        r.level = levelOf(kind, first + second);
        r.load = TileStatus::load(kind, first + second);
        r.secondary.emplace();
        for (const auto& x : samples) {
            r.history.push_back(disk ? x.diskRead : x.networkIn);
            r.secondary->push_back(disk ? x.diskWrite : x.networkOut);
        }
        r.floor = disk ? diskFloor : networkFloor;
        break;
    }
    case TileKind::gpu:
        if (s.gpu) {
            r.value = percentValue(static_cast<double>(*s.gpu));
            r.unit = "%";
            r.detail = "Device utilisation";
            r.level = levelOf(kind, static_cast<double>(*s.gpu));
            r.load = static_cast<double>(*s.gpu);
        } else {
            r.value = std::string(ZentrolFormat::placeholder);
            r.detail = "Not recorded";
            r.available = false;
        }
        for (const auto& x : samples) r.history.push_back(static_cast<double>(x.gpu.value_or(0)) * 100);
        r.maxValue = 100;
        break;
    case TileKind::thermal: {
        const ThermalLevel thermal = s.thermalLevel();
        r.value = thermalName(thermal);
        r.level = TileStatus::thermalLevel(thermal);
        r.load = static_cast<double>(static_cast<int>(thermal)) / 3.0;
        r.detail = throttling(thermal) ? "Performance was limited" : "No throttling";
        break;
    }
    case TileKind::battery:
        if (!s.batteryWatts) return unavailable(kind, "On power adapter or no battery");
        r.value = oneDecimal(static_cast<double>(*s.batteryWatts));
        r.unit = "W";
        r.detail = "Battery drain";
        r.level = levelOf(kind, static_cast<double>(*s.batteryWatts));
        r.load = TileStatus::load(kind, static_cast<double>(*s.batteryWatts));
        for (const auto& x : samples) r.history.push_back(static_cast<double>(x.batteryWatts.value_or(0)));
        r.floor = 10;
        break;
    }
    return r;
}

std::vector<TileReading> TileReading::readings(const ProcessMonitor& monitor, const TimelineState& timeline)
{
    std::vector<TileReading> all;
    if (timeline.replayMoment && timeline.replayDate) {
        std::vector<TimelineSample> samples;
        for (const auto& s : timeline.series)
            if (s.date <= *timeline.replayDate) samples.push_back(s);
        const auto capacity = static_cast<size_t>(chartCapacity(monitor));
        if (samples.size() > capacity) samples.erase(samples.begin(), samples.end() - static_cast<std::ptrdiff_t>(capacity));
        for (TileKind kind : EnumCases<TileKind>::all) all.push_back(recorded(kind, *timeline.replayMoment, samples));
        return all;
    }
    for (TileKind kind : EnumCases<TileKind>::all) all.push_back(live(kind, monitor));
    return all;
}

TimelineSeries timelineSeries(TileKind kind, const TimelineState& timeline)
{
    TimelineSeries out;
    if (timeline.series.empty()) return out;
    const auto n = static_cast<size_t>(bucketCount(timeline.zoom));
    const double width = seconds(timeline.zoom) / static_cast<double>(n);
    out.values.assign(n, 0);
    const bool twoLines = kind == TileKind::disk || kind == TileKind::network;
    if (twoLines) out.secondary.emplace(n, 0);
    const Date start = timeline.windowStart();
    for (const auto& s : timeline.series) {
        const double q = s.date.timeIntervalSince(start) / width;
        if (!std::isfinite(q)) continue;
        const double truncated = std::trunc(q);
        if (truncated < 0 || truncated >= static_cast<double>(n)) continue;
        const auto i = static_cast<size_t>(truncated);
        switch (kind) {
        case TileKind::cpu: out.values[i] = static_cast<double>(s.cpu) * 100; break;
        case TileKind::memory: out.values[i] = static_cast<double>(s.memory) * 100; break;
        case TileKind::disk:
            out.values[i] = s.diskRead;
            (*out.secondary)[i] = s.diskWrite;
            break;
        case TileKind::network:
            out.values[i] = s.networkIn;
            (*out.secondary)[i] = s.networkOut;
            break;
        case TileKind::gpu: out.values[i] = static_cast<double>(s.gpu.value_or(0)) * 100; break;
        case TileKind::thermal: out.values[i] = static_cast<double>(s.thermal); break;
        case TileKind::battery: out.values[i] = static_cast<double>(s.batteryWatts.value_or(0)); break;
        }
    }
    switch (kind) {
    case TileKind::cpu:
    case TileKind::memory:
    case TileKind::gpu: out.maxValue = 100; break;
    case TileKind::thermal: out.maxValue = 3; break;
    default: break;
    }
    return out;
}

}  // namespace zentrol
