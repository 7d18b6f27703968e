#include "core/system/SensorFormat.h"

#include <cmath>

#include "core/common/Numeric.h"
#include "core/system/DisplayUnits.h"
#include "core/system/ZentrolFormat.h"

namespace zentrol {

std::string SensorFormat::compactTemperatureText(std::optional<double> celsius)
{
    return DisplayUnits::current().compactTemperatureText(celsius);
}

std::string SensorFormat::temperatureText(std::optional<double> celsius)
{
    return DisplayUnits::current().temperatureText(celsius);
}

std::string SensorFormat::rpmText(std::optional<double> rpm)
{
    if (!rpm || !std::isfinite(*rpm)) return std::string(ZentrolFormat::placeholder);
    if (*rpm < 1) return "Off";
    return std::to_string(Numeric::saturatingInt64(Numeric::nearest(*rpm))) + " rpm";
}

}  // namespace zentrol
