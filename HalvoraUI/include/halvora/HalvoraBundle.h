#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/common/PlistValue.h"

namespace zentrol {

// The running app's information dictionary: the bundle's Contents/Info.plist
// beside Contents/MacOS, where the program runs from. Read once, on the main
// thread; an app or a test may set it instead.
struct HalvoraBundle {
    static const PlistValue::Dictionary& infoDictionary();
    static void setInfoDictionary(PlistValue::Dictionary info);
    // Reads Info.plist next to the folder of `executablePath`; empty when
    // there is none or it does not parse as a dictionary.
    static PlistValue::Dictionary readInfoDictionary(const std::string& executablePath);

    // The value under `key` when it is text.
    static std::optional<std::string> infoString(std::string_view key);
    static std::optional<std::string> infoString(const PlistValue::Dictionary& info, std::string_view key);
};

}  // namespace zentrol
