#include "core/process/CPUTimeSplit.h"

#include <cmath>

#include <fmt/format.h>

#include "core/common/Numeric.h"
#include "core/common/NumberStyle.h"
#include "core/system/ZentrolFormat.h"

namespace zentrol {
namespace {

double clampedSeconds(double seconds) { return std::isnan(seconds) || seconds < 0 ? 0.0 : seconds; }

std::string withSeparator(const std::string& number) { return NumberStyle::current().applyingSeparator(number); }

}  // namespace

CPUTimeSplit::CPUTimeSplit(double user, double system) : userSeconds(clampedSeconds(user)), systemSeconds(clampedSeconds(system)) {}

CPUTimeSplit::CPUTimeSplit(uint64_t userTicks, uint64_t systemTicks, MachTimebase timebase)
    : userSeconds(static_cast<double>(timebase.nanoseconds(userTicks)) / 1e9),
      systemSeconds(static_cast<double>(timebase.nanoseconds(systemTicks)) / 1e9)
{
}

double CPUTimeSplit::userFraction() const
{
    const double sum = total();
    return sum > 0 ? userSeconds / sum : 0;
}

std::string CPUTimeSplit::clockText(double seconds)
{
    const double s = clampedSeconds(seconds);
    const int64_t hours = Numeric::saturatingInt64(s / 3600);
    const int64_t minutes = Numeric::saturatingInt64(std::fmod(s, 3600) / 60);
    const double rest = s - static_cast<double>(hours) * 3600 - static_cast<double>(minutes) * 60;
    const std::string secondsText = withSeparator(Numeric::printfDouble("%05.2f", rest));
    if (hours == 0) return fmt::format("{}:{}", minutes, secondsText);
    return fmt::format("{}:{:02}:{}", hours, minutes, secondsText);
}

std::string CPUTimeSplit::shortText(double seconds)
{
    if (seconds < 1) return withSeparator(Numeric::printfDouble("%.2fs", clampedSeconds(seconds)));
    if (seconds < 60) return withSeparator(Numeric::printfDouble("%.1fs", seconds));
    return ZentrolFormat::duration(seconds);
}

}  // namespace zentrol
