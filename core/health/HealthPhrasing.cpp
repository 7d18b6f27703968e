#include "core/health/HealthPhrasing.h"

#include <algorithm>
#include <cmath>

#include "core/common/Numeric.h"
#include "core/system/VolumeInfo.h"
#include "core/system/ZentrolFormat.h"

namespace zentrol {
namespace {

constexpr double mebibyte = 1048576.0;
constexpr double gibibyte = 1073741824.0;

std::string digits(double wholeNumber) { return std::to_string(Numeric::saturatingInt64(wholeNumber)); }

std::string hotSentence(StatusLevel level, const std::optional<HealthApp>& app, const std::optional<std::string>& cores)
{
    const bool critical = level == StatusLevel::critical;
    if (app && cores)
        return std::string("Running ") + (critical ? "hot" : "warm") + ": " + app->name + " " + *cores +
               (critical ? "; performance is limited." : ".");
    return critical ? "Running hot: macOS is limiting performance." : "Running warm.";
}

std::string memorySentence(const HealthSnapshot& s, const std::optional<HealthApp>& app)
{
    std::optional<std::string> swap;
    if (s.swapUsedBytes && *s.swapUsedBytes != 0) swap = HealthFormat::memory(*s.swapUsedBytes);
    if (app && app->memoryBytes && *app->memoryBytes != 0) {
        std::string text = "Memory is tight: " + app->name + " holds " + HealthFormat::memory(*app->memoryBytes);
        return text + (swap ? " and macOS is swapping (" + *swap + ")." : ".");
    }
    return swap ? "Memory is tight: macOS is swapping (" + *swap + ")." : "Memory is tight.";
}

std::string diskBusySentence(const HealthSnapshot& s, const std::optional<HealthApp>& app)
{
    if (app) {
        const double r = app->diskReadRate.value_or(0);
        const double w = app->diskWriteRate.value_or(0);
        if (r + w >= 20 * mebibyte) {
            return w >= r ? "Disk is busy: " + app->name + " is writing " + HealthFormat::diskRate(app->diskWriteRate) + "."
                          : "Disk is busy: " + app->name + " is reading " + HealthFormat::diskRate(app->diskReadRate) + ".";
        }
    }
    if (s.diskWrite.value_or(0) >= s.diskRead.value_or(0))
        return "Disk is busy: " + HealthFormat::diskRate(s.diskWrite) + " written.";
    return "Disk is busy: " + HealthFormat::diskRate(s.diskRead) + " read.";
}

std::string drainingSentence(const HealthSnapshot& s, const std::optional<HealthApp>& app)
{
    std::string wattage;
    if (s.power && s.power->watts && std::isfinite(*s.power->watts))
        wattage = Numeric::printfDouble("%.0f W", *s.power->watts);
    if (app) return "Battery is draining fast: " + wattage + ", mostly " + app->name + ".";
    return "Battery is draining fast: " + wattage + ".";
}

}  // namespace

HealthConditionSet allHealthConditionSet()
{
    return HealthConditionSet(allHealthConditions.begin(), allHealthConditions.end());
}

HealthDiagnosis HealthPhrasing::diagnose(const HealthSnapshot& snapshot, const HealthFocusMarks& marks,
                                         const HealthConditionSet& considered)
{
    for (HealthCondition condition : allHealthConditions) {
        if (!considered.count(condition)) continue;
        const auto found = level(condition, snapshot);
        if (!found) continue;
        const auto app = focusApp(condition, snapshot);
        std::optional<double> seconds;
        if (app) {
            const auto mark = marks.find(condition);
            if (mark != marks.end() && mark->second.name == app->name) seconds = snapshot.date - mark->second.since;
        }
        return HealthDiagnosis{condition, *found, sentence(condition, *found, snapshot, app, seconds), app};
    }
    return HealthDiagnosis::calm();
}

std::string HealthPhrasing::sentence(HealthCondition condition, StatusLevel level, const HealthSnapshot& s,
                                     const std::optional<HealthApp>& app, std::optional<double> focusSeconds)
{
    // Only the CPU sentences say for how long an app has been the cause.
    std::string suffix;
    if (focusSeconds && *focusSeconds >= 120) suffix = " for " + HealthFormat::elapsed(*focusSeconds);
    std::optional<std::string> coresPhrase;
    if (app) {
        if (auto k = HealthFormat::cores(app->cpuPercent))
            coresPhrase = suffix.empty() ? "is using " + *k : "has used " + *k + suffix;
    }

    switch (condition) {
    case HealthCondition::runningHot: return hotSentence(level, app, coresPhrase);
    case HealthCondition::memoryTight: return memorySentence(s, app);
    case HealthCondition::batteryLow: {
        const bool known = s.power && s.power->percent;
        return "Battery is low: " + (known ? std::to_string(*s.power->percent) + "%" : std::string("little charge")) +
               " left.";
    }
    case HealthCondition::diskFull:
        if (!s.startupVolume) return "Startup disk is nearly full.";
        return "Startup disk is nearly full: " + VolumeFormat::bytes(s.startupVolume->availableBytes) + " free on " +
               s.startupVolume->name + ".";
    case HealthCondition::cpuBusy:
        if (app && coresPhrase) return "CPU is busy: " + app->name + " " + *coresPhrase + ".";
        return "CPU is busy: " + (s.cpu ? ZentrolFormat::percent(*s.cpu) : std::string(ZentrolFormat::placeholder)) +
               " in use.";
    case HealthCondition::diskBusy: return diskBusySentence(s, app);
    case HealthCondition::batteryDraining: return drainingSentence(s, app);
    }
    return std::string();
}

std::string HealthFormat::elapsed(double seconds)
{
    const int64_t minutes = Numeric::saturatingInt64(seconds / 60);
    if (minutes < 60) return std::to_string(minutes) + " min";
    const int64_t hours = minutes / 60;
    const int64_t rest = minutes % 60;
    return rest != 0 ? std::to_string(hours) + " h " + std::to_string(rest) + " min" : std::to_string(hours) + " h";
}

std::optional<std::string> HealthFormat::cores(std::optional<double> cpuPercent)
{
    if (!cpuPercent || !std::isfinite(*cpuPercent) || *cpuPercent < 50) return std::nullopt;
    const double n = Numeric::nearest(*cpuPercent / 100);
    if (n < 2) return std::string("a full core");
    return digits(n) + " cores";
}

std::string HealthFormat::memory(uint64_t bytes)
{
    const double g = static_cast<double>(bytes) / gibibyte;
    if (g >= 10) return digits(Numeric::nearest(g)) + " GB";
    if (g >= 1) return Numeric::fixed(g, 1) + " GB";
    return digits(Numeric::nearest(static_cast<double>(bytes) / mebibyte)) + " MB";
}

std::string HealthFormat::diskRate(std::optional<double> bytesPerSecond)
{
    if (!bytesPerSecond || !std::isfinite(*bytesPerSecond)) return std::string(ZentrolFormat::placeholder);
    const double q = std::max(*bytesPerSecond, 0.0) / mebibyte;
    if (q >= 1024) return Numeric::fixed(q / 1024, 1) + " GB/s";
    return digits(Numeric::nearest(q)) + " MB/s";
}

}  // namespace zentrol
