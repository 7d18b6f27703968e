#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "core/common/EnumRaw.h"
#include "core/system/FanCurve.h"

namespace zentrol {

enum class FanCurvePreset { quiet, balanced, cool, custom };

constexpr std::string_view rawValue(FanCurvePreset p)
{
    switch (p) {
    case FanCurvePreset::quiet: return "quiet";
    case FanCurvePreset::balanced: return "balanced";
    case FanCurvePreset::cool: return "cool";
    case FanCurvePreset::custom: return "custom";
    }
    return "custom";
}

constexpr std::string_view title(FanCurvePreset p)
{
    switch (p) {
    case FanCurvePreset::quiet: return "Quiet";
    case FanCurvePreset::balanced: return "Balanced";
    case FanCurvePreset::cool: return "Cool";
    case FanCurvePreset::custom: return "Custom";
    }
    return "Custom";
}

template <>
struct EnumCases<FanCurvePreset> {
    static constexpr std::array all{FanCurvePreset::quiet, FanCurvePreset::balanced, FanCurvePreset::cool,
                                    FanCurvePreset::custom};
};

// The preset's curve; nothing for `custom`.
std::optional<FanCurve> curve(FanCurvePreset preset);
// The first built-in preset whose points equal the curve exactly, else `custom`.
FanCurvePreset matchingPreset(const FanCurve& curve);

}  // namespace zentrol
