// The desktop's windows as an X server reports them: a private Xvfb, windows
// made by the test, and the client list a window manager would keep.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

#include "tests/support/ChildProcess.h"
#include "zentrol/desktop/X11RunningApplications.h"

namespace zentrol {
namespace {

// A private X server and one connection to it.
class XServer {
public:
    XServer()
    {
        if (server_.display().empty()) return;
        test::waitFor(*server_.process(), [&] {
            connection_ = xcb_connect(server_.display().c_str(), nullptr);
            if (!xcb_connection_has_error(connection_)) return true;
            xcb_disconnect(connection_);
            connection_ = nullptr;
            return false;
        });
        if (connection_) root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    }
    ~XServer()
    {
        if (connection_) xcb_disconnect(connection_);
    }
    xcb_connection_t* connection() const { return connection_; }
    const test::PrivateXvfb& server() const { return server_; }

    xcb_atom_t atom(const char* name) const
    {
        auto* reply = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        std::free(reply);
        return atom;
    }
    // A top-level window of this process, `width` × `height` pixels.
    uint32_t window(uint16_t width, uint16_t height, bool mapped)
    {
        const uint32_t id = xcb_generate_id(connection_);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, id, root_, 10, 10, width, height, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        const uint32_t pid = static_cast<uint32_t>(::getpid());
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, id, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
        if (mapped) xcb_map_window(connection_, id);
        windows_.push_back(id);
        return id;
    }
    void unmap(uint32_t window)
    {
        xcb_unmap_window(connection_, window);
        xcb_aux_sync();
    }
    void forgetClientList()
    {
        xcb_delete_property(connection_, root_, atom("_NET_CLIENT_LIST"));
        xcb_aux_sync();
    }
    // Hands every event received so far to `reader`; how many it kept for itself.
    int deliver(X11RunningApplications& reader)
    {
        int own = 0;
        xcb_aux_sync();
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            own += reader.notice(event) ? 1 : 0;
            std::free(event);
        }
        return own;
    }
    void setAtoms(uint32_t window, const char* property, std::vector<const char*> values)
    {
        std::vector<xcb_atom_t> atoms;
        for (const char* value : values) atoms.push_back(atom(value));
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom(property), XCB_ATOM_ATOM, 32,
                            static_cast<uint32_t>(atoms.size()), atoms.data());
    }
    // Marks `window` (0: none) active, as a window manager does.
    void activate(uint32_t window)
    {
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, root_, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 32, 1,
                            &window);
        xcb_aux_sync();
    }
    // Lists the windows made so far, as a window manager keeps them.
    void publishClientList()
    {
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, root_, atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 32,
                            static_cast<uint32_t>(windows_.size()), windows_.data());
        xcb_aux_sync();
    }

private:
    void xcb_aux_sync() { std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)); }

    test::PrivateXvfb server_;
    xcb_connection_t* connection_ = nullptr;
    uint32_t root_ = 0;
    std::vector<uint32_t> windows_;
};

// A private display ends leaving nothing in /tmp. One that was killed left
// its socket behind: the next display, which may be given the same number,
// starts and answers all the same.
TEST(X11Windows, APrivateDisplayLeavesNothingBehindAndStartsBesideAStaleSocket)
{
    if (!test::onPath("Xvfb")) GTEST_SKIP() << "needs Xvfb";
    std::string socket;
    {
        XServer x;
        ASSERT_TRUE(x.connection()) << "the private X server didn't start";
        socket = x.server().socketPath();
        ASSERT_TRUE(std::filesystem::exists(socket)) << socket;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socket.copy(address.sun_path, sizeof address.sun_path - 1);
    // A socket there that refuses is one left behind; one that answers is
    // another display's, which took the number as soon as it was free.
    const auto refuses = [&] {
        const int probe = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const bool refused =
            ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 && errno == ECONNREFUSED;
        ::close(probe);
        return refused;
    };
    EXPECT_FALSE(std::filesystem::exists(socket) && refuses()) << "the ended display left its socket";

    // What a killed display leaves: its socket, which nothing answers.
    const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(stale, 0);
    // Another test's display may have taken the number meanwhile.
    const bool placed = ::bind(stale, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(stale);
    {
        XServer y;
        EXPECT_TRUE(y.connection()) << "the display beside a stale socket didn't answer";
    }
    // Taken away, unless a display took the number since.
    if (placed && refuses()) ::unlink(socket.c_str());
}

// Sizes, on-screen state and the kind of each window, as the server has
// them: a minimised window is unmapped or hidden, a dock is no app window.
TEST(X11Windows, SizesMapStateAndKindComeFromTheServer)
{
    if (!test::onPath("Xvfb")) GTEST_SKIP() << "needs Xvfb";
    XServer x;
    ASSERT_TRUE(x.connection()) << "the private X server didn't start";
    const uint32_t shown = x.window(640, 400, true);
    const uint32_t sliver = x.window(59, 300, true);
    const uint32_t minimised = x.window(500, 300, false);
    const uint32_t hidden = x.window(500, 300, true);
    x.setAtoms(hidden, "_NET_WM_STATE", {"_NET_WM_STATE_HIDDEN"});
    const uint32_t dock = x.window(800, 30, true);
    x.setAtoms(dock, "_NET_WM_WINDOW_TYPE", {"_NET_WM_WINDOW_TYPE_DOCK"});
    x.publishClientList();

    X11RunningApplications apps(x.connection(), nullptr);
    const auto windows = apps.windows();
    ASSERT_EQ(windows.size(), 5u);
    const int32_t pid = static_cast<int32_t>(::getpid());
    struct Expected {
        uint32_t window;
        int width, height;
        bool onScreen, ordinary;
    };
    const Expected table[] = {{shown, 640, 400, true, true},
                              {sliver, 59, 300, true, true},
                              {minimised, 500, 300, false, true},
                              {hidden, 500, 300, false, true},
                              {dock, 800, 30, true, false}};
    for (size_t i = 0; i < std::size(table); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(windows[i].ownerPID, pid);
        EXPECT_EQ(windows[i].width, table[i].width);
        EXPECT_EQ(windows[i].height, table[i].height);
        EXPECT_EQ(windows[i].onScreen, table[i].onScreen);
        EXPECT_EQ(windows[i].ordinary, table[i].ordinary);
    }

    // At two device pixels a point the sizes are halved.
    apps.setPixelsPerPoint(2);
    EXPECT_EQ(apps.windows().front().width, 320);
}

// A reader on a private X server that watches its root, as the app's does.
class WatchedX11 : public testing::Test {
protected:
    void SetUp() override
    {
        if (!test::onPath("Xvfb")) GTEST_SKIP() << "needs Xvfb";
        ASSERT_TRUE(x.connection()) << "the private X server didn't start";
        reader = std::make_unique<X11RunningApplications>(x.connection(), nullptr);
        reader->watchRoot();
    }
    XServer x;
    std::unique_ptr<X11RunningApplications> reader;
};

// The list is read again when the server reports a change to it (the window
// manager's client list, or without one a top-level window mapped or
// unmapped), not at every call.
TEST_F(WatchedX11, TheApplicationListIsReadAgainWhenTheServerReportsAChange)
{
    X11RunningApplications& apps = *reader;
    const uint32_t first = x.window(300, 200, true);
    x.publishClientList();
    x.deliver(apps);
    const auto windowsListed = [&] {
        const auto list = apps.list();
        return list.empty() ? std::vector<uint32_t>{} : list.front().windows;
    };
    EXPECT_EQ(windowsListed(), std::vector<uint32_t>{first});

    // A new window: the list holds until the server's report arrives.
    const uint32_t second = x.window(300, 200, true);
    x.publishClientList();
    EXPECT_EQ(windowsListed(), std::vector<uint32_t>{first});
    x.deliver(apps);
    EXPECT_EQ(windowsListed(), (std::vector<uint32_t>{first, second}));

    // The window manager gone: the root's mapped children, whose map state is reported.
    x.forgetClientList();
    x.deliver(apps);
    EXPECT_EQ(windowsListed(), (std::vector<uint32_t>{first, second}));
    x.unmap(first);
    // The reports of the root's children are the reader's alone.
    EXPECT_GT(x.deliver(apps), 0);
    EXPECT_EQ(windowsListed(), std::vector<uint32_t>{second});
}

// The frontmost application is asked of the server again only once it
// reports another active window.
TEST_F(WatchedX11, TheFrontmostApplicationIsReadAgainWhenTheActiveWindowChanges)
{
    X11RunningApplications& apps = *reader;
    EXPECT_EQ(apps.frontmostPID(), std::nullopt) << "no window is active";
    const uint32_t window = x.window(300, 200, true);
    x.activate(window);
    EXPECT_EQ(apps.frontmostPID(), std::nullopt) << "until the report arrives";
    x.deliver(apps);
    EXPECT_EQ(apps.frontmostPID(), ::getpid());
    x.activate(0);
    x.deliver(apps);
    EXPECT_EQ(apps.frontmostPID(), std::nullopt);

    // A reader that doesn't watch the root asks each time.
    X11RunningApplications unwatched(x.connection(), nullptr);
    EXPECT_EQ(unwatched.frontmostPID(), std::nullopt);
    x.activate(window);
    EXPECT_EQ(unwatched.frontmostPID(), ::getpid());
}

}  // namespace
}  // namespace zentrol
