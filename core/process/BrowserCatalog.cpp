#include "core/process/BrowserCatalog.h"

#include <algorithm>

#include "core/common/AsciiText.h"
#include "core/common/PathText.h"

namespace zentrol {
namespace {

constexpr std::array<std::string_view, 14> chromiumApps{"Google Chrome", "Chromium", "Arc",     "Microsoft Edge",
                                                        "Brave Browser", "Vivaldi",  "Opera",   "Dia",
                                                        "Comet",         "Yandex",   "Thorium", "Sidekick",
                                                        "Wavebox",       "Ecosia"};
constexpr std::array<std::string_view, 4> firefoxApps{"Zen", "Zen Browser", "LibreWolf", "Floorp"};

constexpr std::string_view typeSwitch = "--type=";
constexpr std::string_view extensionSwitch = "--extension-process";

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

bool holds(const std::vector<std::string>& arguments, std::string_view argument)
{
    return std::find(arguments.begin(), arguments.end(), argument) != arguments.end();
}

BrowserRole chromiumRole(std::string_view name, std::string_view executable,
                         const std::optional<std::vector<std::string>>& arguments)
{
    if (arguments && !arguments->empty()) {
        std::optional<std::string_view> type;
        for (const auto& argument : *arguments)
            if (std::string_view(argument).starts_with(typeSwitch)) type = std::string_view(argument).substr(typeSwitch.size());
        const bool extension = holds(*arguments, extensionSwitch);
        if (type) {
            if (*type == "renderer") return extension ? BrowserRole::extensions : BrowserRole::tabs;
            if (*type == "gpu-process") return BrowserRole::gpu;
            if (*type == "utility" || *type == "crashpad-handler" || *type == "broker" || *type == "service")
                return BrowserRole::utility;
            return BrowserRole::other;
        }
        const std::string lowered = AsciiText::lowercased(executable);
        if (contains(lowered, "crashpad")) return BrowserRole::utility;
        if (contains(lowered, "helper")) return BrowserRole::other;
        return BrowserRole::browser;
    }
    const std::string names = AsciiText::lowercased(std::string(executable) + " " + std::string(name));
    if (contains(names, "(renderer)")) return BrowserRole::tabs;
    if (contains(names, "(gpu)")) return BrowserRole::gpu;
    if (contains(names, "crashpad") || contains(names, "(plugin)") || contains(names, "(alerts)"))
        return BrowserRole::utility;
    if (contains(names, "helper")) return BrowserRole::utility;
    return BrowserRole::browser;
}

BrowserRole safariRole(std::string_view executable)
{
    if (executable.starts_with("com.apple.WebKit.WebContent")) return BrowserRole::tabs;
    if (executable.starts_with("com.apple.WebKit.GPU")) return BrowserRole::gpu;
    if (executable.starts_with("com.apple.WebKit.Networking")) return BrowserRole::utility;
    if (executable == "Safari" || executable == "Safari Technology Preview") return BrowserRole::browser;
    if (contains(AsciiText::lowercased(executable), "extension")) return BrowserRole::extensions;
    if (executable.starts_with("com.apple.Safari")) return BrowserRole::utility;
    if (executable.starts_with("Safari")) return BrowserRole::utility;
    return BrowserRole::other;
}

BrowserRole firefoxRole(std::string_view executable, const std::optional<std::vector<std::string>>& arguments)
{
    const std::string lowered = AsciiText::lowercased(executable);
    if (lowered == "firefox" || lowered == "firefox-bin") return BrowserRole::browser;
    if (contains(lowered, "plugin-container") || contains(lowered, "media-plugin-helper") ||
        contains(lowered, "gpu helper")) {
        if (contains(lowered, "gpu helper")) return BrowserRole::gpu;
        if (!arguments || arguments->empty()) return BrowserRole::other;
        for (const auto& argument : *arguments)
            if (argument == "extension" || argument.starts_with("webextension")) return BrowserRole::extensions;
        const std::string& last = arguments->back();
        if (last == "tab") return BrowserRole::tabs;
        if (last == "gpu") return BrowserRole::gpu;
        for (std::string_view kind : {"socket", "rdd", "utility", "vr", "gmplugin", "forkserver"})
            if (last == kind) return BrowserRole::utility;
        return BrowserRole::other;
    }
    if (contains(lowered, "crashhelper") || contains(lowered, "crashreporter")) return BrowserRole::utility;
    return BrowserRole::other;
}

}  // namespace

std::string_view title(BrowserRole role)
{
    switch (role) {
    case BrowserRole::tabs: return "Tabs";
    case BrowserRole::extensions: return "Extensions";
    case BrowserRole::gpu: return "Graphics";
    case BrowserRole::utility: return "Network & Utility";
    case BrowserRole::browser: return "Browser";
    case BrowserRole::other: return "Other";
    }
    return "Other";
}

std::optional<BrowserFamily> BrowserCatalog::family(std::string_view bundlePath)
{
    const std::string_view component = PathText::lastComponent(bundlePath);
    if (!component.ends_with(".app")) return std::nullopt;
    const std::string_view app = component.substr(0, component.size() - 4);
    if (app == "Safari" || app == "Safari Technology Preview") return BrowserFamily::safari;
    if (app.starts_with("Firefox") || std::find(firefoxApps.begin(), firefoxApps.end(), app) != firefoxApps.end())
        return BrowserFamily::firefox;
    for (std::string_view name : chromiumApps) {
        if (app == name || (app.starts_with(name) && app.substr(name.size()).starts_with(" ")))
            return BrowserFamily::chromium;
    }
    return std::nullopt;
}

std::optional<BrowserFamily> BrowserCatalog::family(std::string_view bundlePath,
                                                    const std::vector<std::vector<std::string>>& memberArguments)
{
    if (auto known = family(bundlePath)) return known;
    int renderers = 0;
    bool gpu = false, extension = false;
    for (const auto& arguments : memberArguments) {
        if (holds(arguments, "--type=renderer")) ++renderers;
        gpu = gpu || holds(arguments, "--type=gpu-process");
        extension = extension || holds(arguments, extensionSwitch);
    }
    if (renderers >= 2 && gpu && extension) return BrowserFamily::chromium;
    return std::nullopt;
}

BrowserRole BrowserCatalog::role(BrowserFamily family, std::string_view name, const std::optional<std::string>& path,
                                 const std::optional<std::vector<std::string>>& arguments)
{
    const std::string_view executable = path ? PathText::lastComponent(*path) : name;
    switch (family) {
    case BrowserFamily::chromium: return chromiumRole(name, executable, arguments);
    case BrowserFamily::safari: return safariRole(executable.empty() ? name : executable);
    case BrowserFamily::firefox: return firefoxRole(executable, arguments);
    }
    return BrowserRole::other;
}

}  // namespace zentrol
