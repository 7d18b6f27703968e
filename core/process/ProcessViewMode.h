#pragma once

#include <array>
#include <string_view>

#include "core/common/EnumRaw.h"

namespace zentrol {

// The layouts of the process list, in the order of its picker.
enum class ProcessViewMode { flat, tree, apps };
std::string_view rawValue(ProcessViewMode mode);
std::string_view title(ProcessViewMode mode);
std::string_view symbolName(ProcessViewMode mode);
std::string_view helpText(ProcessViewMode mode);
template <>
struct EnumCases<ProcessViewMode> {
    static constexpr std::array all{ProcessViewMode::flat, ProcessViewMode::tree, ProcessViewMode::apps};
};

}  // namespace zentrol
