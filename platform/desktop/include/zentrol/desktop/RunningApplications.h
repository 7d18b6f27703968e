#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/common/Date.h"
#include "core/common/Expected.h"

namespace zentrol {

// One application with windows on the desktop.
struct RunningApplication {
    // Ordinary apps have a window in the task bar; accessories only windows
    // that keep out of it (panels, docks, tool windows).
    enum class ActivationPolicy { regular, accessory };

    int32_t pid = 0;
    std::string localizedName;  // the desktop entry's name, else the window class; may be empty
    ActivationPolicy activationPolicy = ActivationPolicy::regular;
    std::optional<std::string> desktopEntryID;
    std::vector<uint32_t> windows;  // the app's top-level windows

    friend bool operator==(const RunningApplication&, const RunningApplication&) = default;
};

// One top-level window as the window manager keeps it.
struct DesktopWindow {
    int32_t ownerPID = 0;
    // A normal or dialog window, the level an app's own windows sit at;
    // not a dock, panel, menu or desktop.
    bool ordinary = true;
    std::optional<int> width, height;  // in points; none when they could not be read
    bool onScreen = true;              // mapped and not minimised

    friend bool operator==(const DesktopWindow&, const DesktopWindow&) = default;
};

// The applications running on the desktop, the frontmost one, and the
// polite request to quit one: what the desktop's window manager knows
// (X11 EWMH). Without a display there are none. GUI thread only.
class RunningApplications {
public:
    virtual ~RunningApplications() = default;

    // In the window manager's order, one entry per process.
    virtual std::vector<RunningApplication> list() = 0;
    // The process of the active window.
    virtual std::optional<int32_t> frontmostPID() = 0;
    // Asks the app to quit as its own Quit would: every window is asked to
    // close. An app without a window that can be asked gets SIGTERM, sent
    // only to the process that started at `startTime`. A failure carries
    // the sentence to show.
    virtual Expected<void, std::string> terminate(const RunningApplication& app, std::optional<Date> startTime) = 0;

    // Every pid that owns a top-level window.
    std::unordered_set<int32_t> windowOwners();
    // Every top-level window of the running apps, with its size and whether
    // it is on screen. Where the desktop tells no more than `list()`, each
    // window is an ordinary one on screen of unknown size.
    virtual std::vector<DesktopWindow> windows();
};

// No desktop: no applications, nothing to terminate.
class NoRunningApplications final : public RunningApplications {
public:
    std::vector<RunningApplication> list() override { return {}; }
    std::optional<int32_t> frontmostPID() override { return std::nullopt; }
    Expected<void, std::string> terminate(const RunningApplication& app, std::optional<Date>) override;
};

}  // namespace zentrol
