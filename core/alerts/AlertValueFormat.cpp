#include "core/alerts/AlertValueFormat.h"

#include <cmath>

#include "core/common/Numeric.h"

namespace zentrol {
namespace {

int64_t whole(double x) { return Numeric::saturatingInt64(Numeric::nearest(x)); }

}  // namespace

std::string AlertValueFormat::thermal(double level)
{
    switch (whole(level)) {
    case 0: return "Nominal";
    case 1: return "Fair";
    case 3: return "Critical";
    default: return "Serious";
    }
}

std::string AlertValueFormat::pressure(double number)
{
    switch (whole(number)) {
    case 1: return "Normal";
    case 4: return "Critical";
    default: return "Warning";
    }
}

std::string AlertValueFormat::gigabytes(double bytes)
{
    const double gb = (std::isnan(bytes) || bytes < 0 ? 0.0 : bytes) / 1e9;
    if (gb >= 100) return std::to_string(whole(gb)) + " GB";
    return Numeric::printfDouble("%.1f GB", gb);
}

}  // namespace zentrol
