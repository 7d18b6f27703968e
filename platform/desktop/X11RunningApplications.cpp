#include "zentrol/desktop/X11RunningApplications.h"

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>

#include "core/common/PathText.h"
#include "platform/linux/SignalDelivery.h"

namespace zentrol {

namespace {

template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <class T>
Reply<T> own(T* reply)
{
    return Reply<T>(reply, &std::free);
}

constexpr uint32_t maxWindows = 4096;

const char* const atomNames[] = {
    "_NET_CLIENT_LIST",        "_NET_WM_PID",          "_NET_ACTIVE_WINDOW",         "_NET_CLOSE_WINDOW",
    "_NET_WM_WINDOW_TYPE",     "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_DIALOG", "_NET_WM_STATE",
    "_NET_WM_STATE_SKIP_TASKBAR", "WM_PROTOCOLS",      "WM_DELETE_WINDOW",           "_NET_SUPPORTING_WM_CHECK",
    "_NET_WM_STATE_HIDDEN",
};
enum AtomIndex {
    clientList, wmPID, activeWindow, closeWindow, windowType, typeNormal, typeDialog, wmState, skipTaskbar,
    wmProtocols, wmDeleteWindow, supportingWMCheck, stateHidden, atomCount
};

xcb_connection_t* qtConnection()
{
    auto* app = qGuiApp;
    if (!app) return nullptr;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

std::vector<uint32_t> cardinals(xcb_connection_t* c, uint32_t window, xcb_atom_t property, xcb_atom_t type, uint32_t max)
{
    auto reply = own(xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, max), nullptr));
    if (!reply || reply->format != 32 || reply->type == XCB_ATOM_NONE) return {};
    const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    return std::vector<uint32_t>(values, values + count);
}

bool hasProperty(xcb_connection_t* c, uint32_t window, xcb_atom_t property)
{
    auto reply = own(xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, XCB_ATOM_ANY, 0, 1), nullptr));
    return reply && reply->type != XCB_ATOM_NONE;
}

// The value of NAME in a process's environment (readable for our own processes).
std::optional<std::string> environmentValue(int32_t pid, std::string_view name)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
    if (!in) return std::nullopt;
    std::string entry;
    size_t read = 0;
    while (std::getline(in, entry, '\0') && read < 1024 * 1024) {
        read += entry.size() + 1;
        if (entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 && entry[name.size()] == '=')
            return entry.substr(name.size() + 1);
    }
    return std::nullopt;
}

std::optional<std::string> executableOf(int32_t pid)
{
    char buffer[4096];
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    const ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer - 1);
    if (n <= 0) return std::nullopt;
    std::string path(buffer, static_cast<size_t>(n));
    constexpr std::string_view deleted = " (deleted)";
    if (path.ends_with(deleted)) path.resize(path.size() - deleted.size());
    return path;
}

}  // namespace

struct X11RunningApplications::Atoms {
    xcb_atom_t values[atomCount] = {};
    xcb_atom_t operator[](AtomIndex i) const { return values[i]; }
};

struct X11RunningApplications::WindowFacts {
    std::optional<int32_t> pid;
    std::string instance;  // WM_CLASS, first part
    std::string wmClass;   // WM_CLASS, second part
    bool ordinary = true;  // a normal or dialog window, or of no stated type
    bool skipsTaskbar = false;
    bool takesDelete = false;
    // The application's name and entry, found once: the entries are read at
    // start and the window keeps its process.
    std::optional<std::string> name;
    std::optional<std::string> entryID;
};

std::unique_ptr<RunningApplications> X11RunningApplications::create(const DesktopEntries* entries)
{
    if (auto* connection = qtConnection()) {
        auto apps = std::make_unique<X11RunningApplications>(connection, entries);
        if (const QScreen* screen = QGuiApplication::primaryScreen()) apps->setPixelsPerPoint(screen->devicePixelRatio());
        // Qt reads the connection's events on the GUI thread, where the
        // filter sees them; elsewhere the list is read at each call.
        if (QThread::currentThread() == qGuiApp->thread()) {
            apps->watchRoot();
            qGuiApp->installNativeEventFilter(apps.get());
            apps->filtering_ = true;
        }
        return apps;
    }
    return std::make_unique<NoRunningApplications>();
}

X11RunningApplications::X11RunningApplications(xcb_connection_t* connection, const DesktopEntries* entries)
    : connection_(connection), entries_(entries), atoms_(std::make_unique<Atoms>())
{
    xcb_intern_atom_cookie_t cookies[atomCount];
    for (int i = 0; i < atomCount; ++i)
        cookies[i] = xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(atomNames[i])), atomNames[i]);
    for (int i = 0; i < atomCount; ++i)
        if (auto reply = own(xcb_intern_atom_reply(connection_, cookies[i], nullptr))) atoms_->values[i] = reply->atom;
    if (const xcb_setup_t* setup = xcb_get_setup(connection_)) {
        auto screens = xcb_setup_roots_iterator(setup);
        if (screens.rem > 0) root_ = screens.data->root;
    }
}

X11RunningApplications::~X11RunningApplications()
{
    if (filtering_ && QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
}

void X11RunningApplications::watchRoot()
{
    if (!root_) return;
    watching_ = true;
    auto attributes = own(xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, root_), nullptr));
    const uint32_t had = attributes ? attributes->your_event_mask : 0;
    ownsSubstructureEvents_ = !(had & XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
    const uint32_t mask = had | XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection_);
}

bool X11RunningApplications::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t") return false;
    return notice(static_cast<const xcb_generic_event_t*>(message));
}

// The reports of a root's children share their first two windows' places.
static_assert(offsetof(xcb_create_notify_event_t, parent) == offsetof(xcb_destroy_notify_event_t, event) &&
              offsetof(xcb_create_notify_event_t, window) == offsetof(xcb_destroy_notify_event_t, window));
static_assert(offsetof(xcb_configure_notify_event_t, window) == offsetof(xcb_destroy_notify_event_t, window) &&
              offsetof(xcb_map_notify_event_t, window) == offsetof(xcb_destroy_notify_event_t, window) &&
              offsetof(xcb_unmap_notify_event_t, window) == offsetof(xcb_destroy_notify_event_t, window) &&
              offsetof(xcb_reparent_notify_event_t, window) == offsetof(xcb_destroy_notify_event_t, window) &&
              offsetof(xcb_gravity_notify_event_t, window) == offsetof(xcb_destroy_notify_event_t, window) &&
              offsetof(xcb_circulate_notify_event_t, window) == offsetof(xcb_destroy_notify_event_t, window));

bool X11RunningApplications::notice(const xcb_generic_event_t* event)
{
    if (!event) return false;
    const uint8_t type = event->response_type & 0x7f;
    if (type == XCB_PROPERTY_NOTIFY) {
        const auto* e = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (e->window == root_ && e->atom == (*atoms_)[clientList]) listed_.reset();
        if (e->window == root_ && e->atom == (*atoms_)[activeWindow]) active_.reset();
        return false;
    }
    // What the root reports of its children (each of these events names the
    // reporting window, then the child): a top-level window came, went or
    // changed its map state. Without a window manager's list, the list is the
    // root's mapped children.
    switch (type) {
    case XCB_CREATE_NOTIFY:
    case XCB_DESTROY_NOTIFY:
    case XCB_UNMAP_NOTIFY:
    case XCB_MAP_NOTIFY:
    case XCB_REPARENT_NOTIFY:
    case XCB_CONFIGURE_NOTIFY:
    case XCB_GRAVITY_NOTIFY:
    case XCB_CIRCULATE_NOTIFY: break;
    default: return false;
    }
    const auto* e = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
    if (e->event != root_ || e->window == root_) return false;
    if (type == XCB_DESTROY_NOTIFY || type == XCB_UNMAP_NOTIFY || type == XCB_MAP_NOTIFY || type == XCB_REPARENT_NOTIFY)
        listed_.reset();
    // Nobody else on the connection asked for these: Qt would take a
    // child's move for the root's own.
    return ownsSubstructureEvents_;
}

std::vector<uint32_t> X11RunningApplications::topLevelWindows()
{
    if (!root_) return {};
    auto reply = own(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, root_, (*atoms_)[clientList], XCB_ATOM_WINDOW, 0, maxWindows), nullptr));
    if (reply && reply->type != XCB_ATOM_NONE && reply->format == 32) {
        const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
        return std::vector<uint32_t>(values, values + xcb_get_property_value_length(reply.get()) / 4);
    }
    // No window manager keeps a list: the mapped children of the root.
    auto tree = own(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr));
    if (!tree) return {};
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = std::min(xcb_query_tree_children_length(tree.get()), static_cast<int>(maxWindows));
    std::vector<xcb_get_window_attributes_cookie_t> cookies;
    cookies.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) cookies.push_back(xcb_get_window_attributes(connection_, children[i]));
    std::vector<uint32_t> windows;
    for (int i = 0; i < count; ++i) {
        auto attributes = own(xcb_get_window_attributes_reply(connection_, cookies[static_cast<size_t>(i)], nullptr));
        if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE && !attributes->override_redirect)
            windows.push_back(children[i]);
    }
    return windows;
}

X11RunningApplications::WindowFacts& X11RunningApplications::facts(uint32_t window)
{
    if (const auto it = windows_.find(window); it != windows_.end()) return it->second;
    WindowFacts facts;
    if (const auto pid = cardinals(connection_, window, (*atoms_)[wmPID], XCB_ATOM_CARDINAL, 1);
        !pid.empty() && pid[0] > 0 && pid[0] <= INT32_MAX)
        facts.pid = static_cast<int32_t>(pid[0]);
    if (auto reply = own(xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr));
        reply && reply->format == 8) {
        const auto* text = static_cast<const char*>(xcb_get_property_value(reply.get()));
        const std::string both(text, static_cast<size_t>(xcb_get_property_value_length(reply.get())));
        const size_t split = both.find('\0');
        facts.instance = both.substr(0, split);
        if (split != std::string::npos) facts.wmClass = std::string(both.c_str() + split + 1);
    }
    if (const auto types = cardinals(connection_, window, (*atoms_)[windowType], XCB_ATOM_ATOM, 32); !types.empty())
        facts.ordinary = types[0] == (*atoms_)[typeNormal] || types[0] == (*atoms_)[typeDialog];
    for (const uint32_t state : cardinals(connection_, window, (*atoms_)[wmState], XCB_ATOM_ATOM, 32))
        if (state == (*atoms_)[skipTaskbar]) facts.skipsTaskbar = true;
    for (const uint32_t protocol : cardinals(connection_, window, (*atoms_)[wmProtocols], XCB_ATOM_ATOM, 32))
        if (protocol == (*atoms_)[wmDeleteWindow]) facts.takesDelete = true;
    return windows_.emplace(window, std::move(facts)).first->second;
}

std::string X11RunningApplications::nameFor(const WindowFacts& window, int32_t pid, std::optional<std::string>* entryID)
{
    const DesktopEntry* entry = nullptr;
    if (entries_) {
        if (const auto launched = environmentValue(pid, "GIO_LAUNCHED_DESKTOP_FILE"))
            entry = entries_->forID(PathText::lastComponent(*launched));
        if (!entry && !window.wmClass.empty()) entry = entries_->forWindowClass(window.wmClass);
        if (!entry && !window.instance.empty()) entry = entries_->forWindowClass(window.instance);
        if (!entry)
            if (const auto executable = executableOf(pid)) entry = entries_->forExecutable(*executable);
    }
    if (entry) {
        *entryID = entry->id;
        return entry->name;
    }
    return window.wmClass.empty() ? window.instance : window.wmClass;
}

std::vector<RunningApplication> X11RunningApplications::list()
{
    if (listed_) return *listed_;
    const std::vector<uint32_t> windows = topLevelWindows();
    // Windows that went away take their facts with them.
    std::unordered_set<uint32_t> live(windows.begin(), windows.end());
    std::erase_if(windows_, [&](const auto& entry) { return !live.contains(entry.first); });

    std::vector<RunningApplication> apps;
    std::map<int32_t, size_t> byPID;
    for (const uint32_t window : windows) {
        WindowFacts& f = facts(window);
        if (!f.pid) continue;
        auto [it, added] = byPID.emplace(*f.pid, apps.size());
        if (added) {
            RunningApplication app;
            app.pid = *f.pid;
            app.activationPolicy = RunningApplication::ActivationPolicy::accessory;
            if (!f.name) f.name = nameFor(f, *f.pid, &f.entryID);
            app.localizedName = *f.name;
            app.desktopEntryID = f.entryID;
            apps.push_back(std::move(app));
        }
        RunningApplication& app = apps[it->second];
        app.windows.push_back(window);
        if (f.ordinary && !f.skipsTaskbar) app.activationPolicy = RunningApplication::ActivationPolicy::regular;
    }
    if (watching_) listed_ = apps;
    return apps;
}

std::vector<DesktopWindow> X11RunningApplications::windows()
{
    const std::vector<uint32_t> ids = topLevelWindows();
    std::unordered_set<uint32_t> live(ids.begin(), ids.end());
    std::erase_if(windows_, [&](const auto& entry) { return !live.contains(entry.first); });
    // Size and map state change while a window lives: asked afresh, all at once.
    std::vector<xcb_get_geometry_cookie_t> geometries;
    std::vector<xcb_get_window_attributes_cookie_t> attributes;
    for (const uint32_t id : ids) {
        geometries.push_back(xcb_get_geometry(connection_, id));
        attributes.push_back(xcb_get_window_attributes(connection_, id));
    }
    std::vector<DesktopWindow> windows;
    for (size_t i = 0; i < ids.size(); ++i) {
        auto geometry = own(xcb_get_geometry_reply(connection_, geometries[i], nullptr));
        auto mapped = own(xcb_get_window_attributes_reply(connection_, attributes[i], nullptr));
        const WindowFacts& f = facts(ids[i]);
        if (!f.pid) continue;
        DesktopWindow window;
        window.ownerPID = *f.pid;
        window.ordinary = f.ordinary;
        if (geometry) {
            window.width = static_cast<int>(geometry->width / pixelsPerPoint_);
            window.height = static_cast<int>(geometry->height / pixelsPerPoint_);
        }
        window.onScreen = mapped && mapped->map_state == XCB_MAP_STATE_VIEWABLE;
        for (const uint32_t state : cardinals(connection_, ids[i], (*atoms_)[wmState], XCB_ATOM_ATOM, 32))
            if (state == (*atoms_)[stateHidden]) window.onScreen = false;
        windows.push_back(window);
    }
    return windows;
}

std::optional<int32_t> X11RunningApplications::frontmostPID()
{
    if (!root_) return std::nullopt;
    if (!active_) {
        const auto active = cardinals(connection_, root_, (*atoms_)[activeWindow], XCB_ATOM_WINDOW, 1);
        const uint32_t window = active.empty() ? 0 : active[0];
        if (!watching_) return window == 0 ? std::nullopt : facts(window).pid;
        active_ = window;
    }
    return *active_ == 0 ? std::nullopt : facts(*active_).pid;
}

Expected<void, std::string> X11RunningApplications::terminate(const RunningApplication& app, std::optional<Date> startTime)
{
    const bool managed = root_ && hasProperty(connection_, root_, (*atoms_)[supportingWMCheck]);
    int asked = 0;
    for (const uint32_t window : app.windows) {
        const auto known = windows_.find(window);
        if (known == windows_.end() || known->second.pid != app.pid) continue;  // gone, or another process's now
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        if (managed) {
            // The window manager closes it as its close button would.
            message.window = window;
            message.type = (*atoms_)[closeWindow];
            message.data.data32[0] = XCB_CURRENT_TIME;
            message.data.data32[1] = 2;  // from a pager or similar tool
            xcb_send_event(connection_, 0, root_,
                           XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                           reinterpret_cast<const char*>(&message));
        } else if (known->second.takesDelete) {
            message.window = window;
            message.type = (*atoms_)[wmProtocols];
            message.data.data32[0] = (*atoms_)[wmDeleteWindow];
            message.data.data32[1] = XCB_CURRENT_TIME;
            xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
        } else {
            continue;
        }
        ++asked;
    }
    if (asked > 0) {
        xcb_flush(connection_);
        if (xcb_connection_has_error(connection_)) return Unexpected{app.localizedName + " didn't accept the request to quit."};
        // A stopped app could never answer: it runs again to close its windows.
        (void)continueIfStopped(SignalTarget{app.pid, startTime, std::nullopt, std::nullopt});
        return {};
    }
    // No window to ask: the process is asked to end itself.
    if (auto sent = sendSignal(SIGTERM, SignalTarget{app.pid, startTime, std::nullopt, std::nullopt}); !sent)
        return Unexpected{app.localizedName + " didn't accept the request to quit."};
    return {};
}

void X11RunningApplications::setSkipTaskbar(QWidget* widget, bool skip)
{
    xcb_connection_t* c = qtConnection();
    if (!c || !widget) return;
    const auto window = static_cast<xcb_window_t>(widget->winId());
    xcb_intern_atom_cookie_t stateCookie = xcb_intern_atom(c, 0, 13, "_NET_WM_STATE");
    xcb_intern_atom_cookie_t skipCookie = xcb_intern_atom(c, 0, 26, "_NET_WM_STATE_SKIP_TASKBAR");
    auto state = own(xcb_intern_atom_reply(c, stateCookie, nullptr));
    auto skipAtom = own(xcb_intern_atom_reply(c, skipCookie, nullptr));
    if (!state || !skipAtom) return;
    auto attributes = own(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE) {
        const xcb_setup_t* setup = xcb_get_setup(c);
        const xcb_window_t root = xcb_setup_roots_iterator(setup).data->root;
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = state->atom;
        message.data.data32[0] = skip ? 1 : 0;  // add or remove
        message.data.data32[1] = skipAtom->atom;
        message.data.data32[3] = 1;
        xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
    } else if (skip) {
        xcb_change_property(c, XCB_PROP_MODE_APPEND, window, state->atom, XCB_ATOM_ATOM, 32, 1, &skipAtom->atom);
    } else {
        xcb_delete_property(c, window, state->atom);
    }
    xcb_flush(c);
}

}  // namespace zentrol
