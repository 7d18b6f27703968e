#pragma once

#include <array>
#include <string_view>

#include "core/common/EnumRaw.h"

namespace zentrol {

// Who points clients at the proxy: the inspector through the system proxy
// settings, or the user by hand.
enum class CaptureMode { automatic, manual };

constexpr std::string_view rawValue(CaptureMode mode)
{
    switch (mode) {
    case CaptureMode::automatic: return "automatic";
    case CaptureMode::manual: return "manual";
    }
    return "manual";
}

template <>
struct EnumCases<CaptureMode> {
    static constexpr std::array all{CaptureMode::automatic, CaptureMode::manual};
};

constexpr std::string_view title(CaptureMode mode)
{
    switch (mode) {
    case CaptureMode::automatic: return "System proxy";
    case CaptureMode::manual: return "Manual";
    }
    return "Manual";
}

}  // namespace zentrol
