#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/EnumRaw.h"

namespace zentrol {

enum class BrowserFamily { chromium, safari, firefox };

constexpr std::string_view rawValue(BrowserFamily family)
{
    switch (family) {
    case BrowserFamily::chromium: return "chromium";
    case BrowserFamily::safari: return "safari";
    case BrowserFamily::firefox: return "firefox";
    }
    return "chromium";
}

template <>
struct EnumCases<BrowserFamily> {
    static constexpr std::array all{BrowserFamily::chromium, BrowserFamily::safari, BrowserFamily::firefox};
};

// What a browser's process does, in the order the breakdown shows them.
enum class BrowserRole { tabs, extensions, gpu, utility, browser, other };

constexpr std::string_view rawValue(BrowserRole role)
{
    switch (role) {
    case BrowserRole::tabs: return "tabs";
    case BrowserRole::extensions: return "extensions";
    case BrowserRole::gpu: return "gpu";
    case BrowserRole::utility: return "utility";
    case BrowserRole::browser: return "browser";
    case BrowserRole::other: return "other";
    }
    return "other";
}

template <>
struct EnumCases<BrowserRole> {
    static constexpr std::array all{BrowserRole::tabs,    BrowserRole::extensions, BrowserRole::gpu,
                                    BrowserRole::utility, BrowserRole::browser,    BrowserRole::other};
};

std::string_view title(BrowserRole role);

// Recognises browsers by their app bundle and sorts their processes into roles.
struct BrowserCatalog {
    static std::optional<BrowserFamily> family(std::string_view bundlePath);
    // Also recognises an unlisted Chromium browser by its members' switches:
    // two renderers, a GPU process and an extension process.
    static std::optional<BrowserFamily> family(std::string_view bundlePath,
                                               const std::vector<std::vector<std::string>>& memberArguments);
    static BrowserRole role(BrowserFamily family, std::string_view name, const std::optional<std::string>& path,
                            const std::optional<std::vector<std::string>>& arguments);
};

}  // namespace zentrol
