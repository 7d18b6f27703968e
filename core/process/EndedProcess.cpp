#include "core/process/EndedProcess.h"

#include <charconv>
#include <cmath>

#include "core/process/RestartLoop.h"

namespace zentrol {
namespace {

// The shortest decimal that reads back to the same double, always with a
// fractional part: 1000 gives "1000.0".
std::string shortestSeconds(double seconds)
{
    char buffer[400];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed);
    std::string text(buffer, ec == std::errc() ? end : buffer);
    if (std::isfinite(seconds) && text.find('.') == std::string::npos) text += ".0";
    return text;
}

}  // namespace

std::string EndedProcess::id() const
{
    const double start = startTime ? startTime->timeIntervalSince1970() : 0.0;
    return std::to_string(pid) + "-" + shortestSeconds(start) + "-" + shortestSeconds(endedAt.timeIntervalSince1970());
}

Date EndedProcess::startedAt() const
{
    if (startTime) return *startTime;
    if (firstSeen) return *firstSeen;
    return lastSeen;
}

std::optional<double> EndedProcess::lifetime() const
{
    if (!startTime) return std::nullopt;
    const double seconds = lastSeen - *startTime;
    return std::isnan(seconds) || seconds < 0 ? 0.0 : seconds;
}

std::string EndedProcess::restartKey() const { return RestartLoop::identityKey(name, path, uid); }

}  // namespace zentrol
