#include "core/system/ZentrolFormat.h"

#include <cmath>

#include <fmt/format.h>

#include "core/common/Numeric.h"
#include "core/system/DisplayUnits.h"

namespace zentrol {

std::string ZentrolFormat::bytes(std::optional<uint64_t> count) { return bytes(count, NumberStyle::current()); }

std::string ZentrolFormat::bytes(std::optional<uint64_t> count, const NumberStyle& style)
{
    if (!count) return std::string(placeholder);
    const uint64_t v = *count;
    const auto withUnit = [&](std::string number, int position) {
        return style.applyingSeparator(number) + " " + style.unit(position);
    };
    if (v <= 1023) return std::to_string(v) + " " + style.unit(0);
    if (v <= 1'048'575) {
        const auto kib = static_cast<uint64_t>(Numeric::nearest(static_cast<double>(v) / 1024.0));
        return std::to_string(kib) + " " + style.unit(1);
    }
    if (v <= 1'073'741'823) return withUnit(Numeric::fixed(static_cast<double>(v) / 1048576.0, 1), 2);
    if (v <= 1'099'511'627'775ULL) return withUnit(Numeric::fixed(static_cast<double>(v) / 1073741824.0, 2), 3);
    return withUnit(Numeric::fixed(static_cast<double>(v) / 1099511627776.0, 2), 4);
}

std::string ZentrolFormat::byteRate(std::optional<double> bytesPerSec)
{
    if (!bytesPerSec || !std::isfinite(*bytesPerSec)) return std::string(placeholder);
    return byteRate(bytesPerSec, NumberStyle::current());
}

std::string ZentrolFormat::byteRate(std::optional<double> bytesPerSec, const NumberStyle& style)
{
    if (!bytesPerSec || !std::isfinite(*bytesPerSec)) return std::string(placeholder);
    const double v = *bytesPerSec < 0 ? 0 : *bytesPerSec;
    return bytes(Numeric::saturatingUInt64(Numeric::nearest(v)), style) + "/s";
}

std::string ZentrolFormat::compactByteRate(std::optional<double> bytesPerSec)
{
    if (!bytesPerSec || !std::isfinite(*bytesPerSec)) return std::string(placeholder);
    const double v = *bytesPerSec < 0 ? 0 : *bytesPerSec;
    const auto whole = [](double x) { return std::to_string(Numeric::saturatingUInt64(Numeric::nearest(x))); };
    if (v < 1'048'576) return whole(v / 1024) + "K";
    if (v < 10'485'760) return NumberStyle::current().applyingSeparator(Numeric::fixed(v / 1048576.0, 1)) + "M";
    if (v < 1073741824.0) return whole(v / 1048576.0) + "M";
    return NumberStyle::current().applyingSeparator(Numeric::fixed(v / 1073741824.0, 1)) + "G";
}

std::string ZentrolFormat::duration(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0) return std::string(placeholder);
    const int64_t s = Numeric::saturatingInt64(seconds);
    if (s >= 86'400) return fmt::format("{}d {:02}h", s / 86'400, (s % 86'400) / 3600);
    if (s >= 3600) return fmt::format("{}h {:02}m", s / 3600, (s % 3600) / 60);
    if (s >= 60) return fmt::format("{}m {:02}s", s / 60, s % 60);
    return std::to_string(s) + "s";
}

std::string ZentrolFormat::percent(double fraction)
{
    if (!std::isfinite(fraction)) return std::string(placeholder);
    const double p = fraction < 0 ? 0 : Numeric::nearest(std::min(fraction, 1.0) * 100);
    return std::to_string(static_cast<int>(p)) + "%";
}

std::string ZentrolFormat::optionalPercent(std::optional<double> fraction)
{
    if (!fraction) return std::string(placeholder);
    return percent(*fraction);
}

std::string ZentrolFormat::cpuPercent(std::optional<double> percentOfOneCore)
{
    const DisplayUnits units = DisplayUnits::current();
    return DisplayUnits::cpuText(percentOfOneCore, units.cpu, units.logicalCores);
}

std::string ZentrolFormat::cpuPercent(std::optional<double> percentOfOneCore, const DisplayUnits& units,
                                      const NumberStyle& style)
{
    if (!percentOfOneCore || !std::isfinite(*percentOfOneCore)) return std::string(placeholder);
    double v = units.cpu == CPUScale::perMac
                   ? CPUScaleMath::displayPercent(units.cpu, *percentOfOneCore, units.logicalCores)
                   : *percentOfOneCore;
    if (!(v > 0)) v = 0;  // negative zero included
    return style.applyingSeparator(Numeric::fixed(v, 1));
}

std::string ZentrolFormat::number(std::optional<double> value, std::string_view format)
{
    if (!value || !std::isfinite(*value)) return std::string(placeholder);
    return number(value, format, NumberStyle::current());
}

std::string ZentrolFormat::number(std::optional<double> value, std::string_view format, const NumberStyle& style)
{
    if (!value || !std::isfinite(*value)) return std::string(placeholder);
    // Negative zero too: printf would show it as "-0.0".
    const double v = *value > 0 ? *value : 0.0;
    return style.applyingSeparator(Numeric::printfDouble(format, v));
}

std::string ZentrolFormat::decimal(std::optional<double> value, int places, const NumberStyle& style)
{
    if (!value || !std::isfinite(*value)) return std::string(placeholder);
    const double v = *value > 0 ? *value : 0.0;
    return style.applyingSeparator(Numeric::fixed(v, places));
}

std::string ZentrolFormat::integer(std::optional<int64_t> value)
{
    if (!value) return std::string(placeholder);
    return std::to_string(*value);
}

}  // namespace zentrol
