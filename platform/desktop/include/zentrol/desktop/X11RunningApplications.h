#pragma once

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/linux/DesktopEntries.h"
#include "zentrol/desktop/RunningApplications.h"

class QWidget;

namespace zentrol {

// The running applications of an X11 desktop, read through the connection
// of the app's own display: the window manager's client list
// (_NET_CLIENT_LIST), or the root window's mapped children where no window
// manager keeps one; each window's _NET_WM_PID and WM_CLASS; names from the
// desktop entry of the window class, or of GIO_LAUNCHED_DESKTOP_FILE in the
// process's environment. Facts of a window are read once and kept while the
// window lives. On the Qt application's own connection the list is read
// again only after the server reports a change to it (the client list, or a
// top-level window mapped, unmapped, reparented or destroyed), not at each
// call: the sampling tick asks every second. So is the active window, until
// the root reports another.
class X11RunningApplications final : public RunningApplications, private QAbstractNativeEventFilter {
public:
    // Uses the Qt application's X11 connection; `create` gives the stand-in
    // without applications when the app has no X11 display.
    static std::unique_ptr<RunningApplications> create(const DesktopEntries* entries);
    X11RunningApplications(xcb_connection_t* connection, const DesktopEntries* entries);
    ~X11RunningApplications() override;

    std::vector<RunningApplication> list() override;
    // Asks the server for the root window's reports of its client list and
    // its children, on top of what the connection's other users asked for,
    // and from then on keeps the list between calls until `notice` is
    // handed an event that changes it. The caller hands in each event the
    // connection receives.
    void watchRoot();
    // True for an event only this reader asked the server for.
    bool notice(const xcb_generic_event_t* event);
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
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    WindowFacts& facts(uint32_t window);
    std::string nameFor(const WindowFacts& window, int32_t pid, std::optional<std::string>* entryID);

    xcb_connection_t* connection_;
    const DesktopEntries* entries_;
    std::unique_ptr<Atoms> atoms_;
    uint32_t root_ = 0;
    double pixelsPerPoint_ = 1;
    std::unordered_map<uint32_t, WindowFacts> windows_;
    bool watching_ = false;
    bool filtering_ = false;
    bool ownsSubstructureEvents_ = false;
    std::optional<std::vector<RunningApplication>> listed_;  // while watching and nothing changed
    std::optional<uint32_t> active_;  // the active window (0 for none), while watching and it stands
};

}  // namespace zentrol
