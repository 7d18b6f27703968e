#include "core/cli/CLIReportRecords.h"

#include <cmath>

namespace zentrol {
namespace {

// A recorded fraction as reported: never negative, never NaN, no upper bound.
double reportedFraction(float value)
{
    const double v = static_cast<double>(value);
    return std::isnan(v) || v < 0 ? 0.0 : v;
}

}  // namespace

std::string_view CLIHealth::levelName(StatusLevel level)
{
    switch (level) {
    case StatusLevel::normal: return "normal";
    case StatusLevel::elevated: return "elevated";
    case StatusLevel::critical: return "critical";
    }
    return "normal";
}

CLIHealth CLIHealth::from(const HealthDiagnosis& diagnosis)
{
    return {std::string(levelName(diagnosis.level)), diagnosis.sentence};
}

CLIListener CLIListener::from(const ListeningSocket& socket)
{
    return {socket.port,
            socket.proto == SocketProtocol::tcp ? "tcp" : "udp",
            socket.address,
            socket.pid,
            socket.processName,
            socket.browserURL()};
}

std::string_view CLIHistoryPoint::pressureWord(int64_t kernelLevel)
{
    if (kernelLevel == 4) return "critical";
    if (kernelLevel == 2) return "warning";
    return "normal";
}

std::string_view CLIHistoryPoint::thermalWord(int64_t level)
{
    switch (level) {
    case 1: return "fair";
    case 2: return "serious";
    case 3: return "critical";
    default: return "nominal";
    }
}

CLIHistoryPoint CLIHistoryPoint::from(const TimelineSample& sample)
{
    CLIHistoryPoint point;
    point.date = sample.date;
    point.cpu = reportedFraction(sample.cpu);
    point.cpuPeak = reportedFraction(sample.cpuPeak);
    point.memory = reportedFraction(sample.memory);
    point.pressure = pressureWord(sample.pressure);
    point.thermal = thermalWord(sample.thermal);
    point.networkInPerSec = sample.networkIn;
    point.networkOutPerSec = sample.networkOut;
    point.diskReadPerSec = sample.diskRead;
    point.diskWritePerSec = sample.diskWrite;
    if (sample.batteryWatts) point.batteryWatts = *sample.batteryWatts;
    return point;
}

CLIHistoryApp CLIHistoryApp::from(const TimelineOffender& offender)
{
    return {offender.name,          offender.cpuPercent,     offender.memoryBytes,   offender.diskReadRate,
            offender.diskWriteRate, offender.networkInRate, offender.networkOutRate};
}

}  // namespace zentrol
