#pragma once

#include <optional>
#include <string>

#include "core/common/PlistValue.h"

namespace zentrol {

// The identity and version of an app bundle, from its Info.plist.
struct BundleVersionInfo {
    std::optional<std::string> identifier;
    std::optional<std::string> shortVersion;
    std::optional<std::string> build;

    BundleVersionInfo() = default;
    BundleVersionInfo(std::optional<std::string> identifier, std::optional<std::string> shortVersion,
                      std::optional<std::string> build);
    // Values that are not text are left out.
    explicit BundleVersionInfo(const PlistValue::Dictionary& infoDictionary);

    // "2.1 (310)", "2.1" when the build adds nothing, the build alone without a version.
    std::optional<std::string> versionText() const;

    friend bool operator==(const BundleVersionInfo&, const BundleVersionInfo&) = default;
};

}  // namespace zentrol
