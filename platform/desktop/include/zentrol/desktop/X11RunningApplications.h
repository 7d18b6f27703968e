#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/linux/DesktopEntries.h"
#include "zentrol/desktop/RunningApplications.h"

struct xcb_connection_t;
class QWidget;

namespace zentrol {

// The running applications of an X11 desktop, read through the connection
// of the app's own display: the window manager's client list
// (_NET_CLIENT_LIST), or the root window's mapped children where no window
// manager keeps one; each window's _NET_WM_PID and WM_CLASS; names from the
// desktop entry of the window class, or of GIO_LAUNCHED_DESKTOP_FILE in the
// process's environment. Facts of a window are read once and kept while the
// window lives.
class X11RunningApplications final : public RunningApplications {
public:
    // Uses the Qt application's X11 connection; `create` gives the stand-in
    // without applications when the app has no X11 display.
    static std::unique_ptr<RunningApplications> create(const DesktopEntries* entries);
    X11RunningApplications(xcb_connection_t* connection, const DesktopEntries* entries);
    ~X11RunningApplications() override;

    std::vector<RunningApplication> list() override;
    // Sizes from the server's geometry in device pixels, made points with
    // `pixelsPerPoint`; on screen while mapped and not hidden
    // (_NET_WM_STATE_HIDDEN, a minimised window under a window manager).
    std::vector<DesktopWindow> windows() override;
    void setPixelsPerPoint(double ratio) { pixelsPerPoint_ = ratio > 0 ? ratio : 1; }
    std::optional<int32_t> frontmostPID() override;
    Expected<void, std::string> terminate(const RunningApplication& app, std::optional<Date> startTime) override;

    // Keeps `window` out of the task bar, or lets it back in
    // (_NET_WM_STATE_SKIP_TASKBAR); nothing without an X11 display.
    static void setSkipTaskbar(QWidget* window, bool skip);

private:
    struct WindowFacts;
    struct Atoms;

    std::vector<uint32_t> topLevelWindows();
    WindowFacts& facts(uint32_t window);
    std::string nameFor(const WindowFacts& window, int32_t pid, std::optional<std::string>* entryID);

    xcb_connection_t* connection_;
    const DesktopEntries* entries_;
    std::unique_ptr<Atoms> atoms_;
    uint32_t root_ = 0;
    double pixelsPerPoint_ = 1;
    std::unordered_map<uint32_t, WindowFacts> windows_;
};

}  // namespace zentrol
