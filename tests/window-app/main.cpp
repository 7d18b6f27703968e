// An idle desktop app for the tests: one top-level X window owned by this
// process (_NET_WM_PID, WM_CLASS, WM_NAME) and memory of its own, touched
// so that it counts as resident, then nothing until it is ended.
//   zentrol-test-window NAME WIDTH HEIGHT shown|hidden|unmapped MEGABYTES
// "hidden" maps the window in the minimised state a window manager sets
// (_NET_WM_STATE_HIDDEN); "unmapped" never maps it. Prints "ready" once the
// server has the window.
#include <xcb/xcb.h>

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return a;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s NAME WIDTH HEIGHT shown|hidden|unmapped MEGABYTES\n", argv[0]);
        return 2;
    }
    const std::string name = argv[1];
    const auto width = static_cast<uint16_t>(std::atoi(argv[2]));
    const auto height = static_cast<uint16_t>(std::atoi(argv[3]));
    const std::string mode = argv[4];
    const size_t bytes = static_cast<size_t>(std::atol(argv[5])) << 20;

    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 40, 40, width, height, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    const uint32_t pid = static_cast<uint32_t>(::getpid());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
    const std::string wmClass = name + '\0' + name + '\0';
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        static_cast<uint32_t>(wmClass.size()), wmClass.data());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<uint32_t>(name.size()), name.data());
    if (mode == "hidden") {
        const xcb_atom_t hidden = atom(c, "_NET_WM_STATE_HIDDEN");
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 1, &hidden);
    }
    if (mode != "unmapped") xcb_map_window(c, window);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // the server has it all

    std::vector<char> memory(bytes);
    for (size_t i = 0; i < memory.size(); i += 4096) memory[i] = static_cast<char>(i / 4096 + 1);
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) ::pause();
}
