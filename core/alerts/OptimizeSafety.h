#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/alerts/OptimizeProcess.h"
#include "core/process/ProcessSafety.h"
#include "core/common/EnumRaw.h"

namespace zentrol {

// Why Optimize leaves a process alone.
enum class OptimizeProtection { system, otherUser, zentrol, frontmost, sessionApp, suspended };

constexpr std::string_view reason(OptimizeProtection protection)
{
    switch (protection) {
    case OptimizeProtection::system: return "part of macOS";
    case OptimizeProtection::otherUser: return "belongs to another user or the system";
    case OptimizeProtection::zentrol: return "Zentrol itself";
    case OptimizeProtection::frontmost: return "the app you're using";
    case OptimizeProtection::sessionApp: return "needed by your login session";
    case OptimizeProtection::suspended: return "already paused";
    }
    return "";
}

// The processes Optimize must never touch. Names, bundle ids and path
// prefixes are compared exactly.
struct OptimizeSafety {
    using NameSet = ProcessSafety::NameSet;

    struct Profile {
        NameSet sessionNames;
        NameSet sessionBundleIDs;
        std::vector<std::string> systemPrefixes;
        std::vector<std::string> appPrefixes;  // excepted from the system prefixes

        static const Profile& macOSProfile();
        static const Profile& linuxProfile();
    };

    static std::optional<OptimizeProtection> protection(const OptimizeProcess& process, const OptimizeContext& context,
                                                        const Profile& profile = Profile::linuxProfile());
    static bool isSystemPath(const std::optional<std::string>& path, const Profile& profile = Profile::linuxProfile());
};

}  // namespace zentrol
