#include "zentrol/desktop/SystemTrayColors.h"

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace zentrol {

namespace {

template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

xcb_connection_t* trayConnection(void* c) { return static_cast<xcb_connection_t*>(c); }

uint32_t trayAtom(xcb_connection_t* c, const std::string& name)
{
    const Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.c_str()), nullptr),
        &std::free);
    return reply ? reply->atom : uint32_t(XCB_ATOM_NONE);
}

// Adds `events` to what this client hears of `window`, keeping what it
// asked for before (Qt's own tray tracking listens there too).
void listenToTray(xcb_connection_t* c, uint32_t window, uint32_t events)
{
    const Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr), &std::free);
    if (!attributes) return;
    const uint32_t mask = attributes->your_event_mask | events;
    xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
}

}  // namespace

SystemTrayColors& SystemTrayColors::shared()
{
    static auto* colors = new SystemTrayColors;
    return *colors;
}

SystemTrayColors::SystemTrayColors()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) return;
    connection_ = c;
    // The screen the display name chose, as Qt connected to it (":0" is screen 0).
    char* host = nullptr;
    int display = 0;
    int screen = 0;
    if (xcb_parse_display(nullptr, &host, &display, &screen) == 0) screen = 0;
    std::free(host);
    xcb_screen_iterator_t roots = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screen && roots.rem; ++i) xcb_screen_next(&roots);
    if (!roots.rem) return;
    root_ = roots.data->root;
    selection_ = trayAtom(c, "_NET_SYSTEM_TRAY_S" + std::to_string(screen));
    colorsAtom_ = trayAtom(c, "_NET_SYSTEM_TRAY_COLORS");
    managerAtom_ = trayAtom(c, "MANAGER");
    // A tray that starts announces itself to the root window.
    listenToTray(c, root_, XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    app->installNativeEventFilter(this);
    findTray();
}

SystemTrayColors::~SystemTrayColors()
{
    if (auto* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
}

std::optional<SystemTrayColors::Colors> SystemTrayColors::parse(const std::vector<uint32_t>& values)
{
    if (values.size() != 12) return std::nullopt;
    const auto color = [&](size_t at) {
        return QColor::fromRgba64(static_cast<quint16>(values[at]), static_cast<quint16>(values[at + 1]),
                                  static_cast<quint16>(values[at + 2]));
    };
    return Colors{color(0), color(3), color(6), color(9)};
}

void SystemTrayColors::findTray()
{
    xcb_connection_t* c = trayConnection(connection_);
    const Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection_), nullptr), &std::free);
    tray_ = owner ? owner->owner : uint32_t(XCB_WINDOW_NONE);
    // Its colours as they change, and its end.
    if (tray_) listenToTray(c, tray_, XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    read();
}

void SystemTrayColors::read()
{
    std::optional<Colors> now;
    if (tray_) {
        xcb_connection_t* c = trayConnection(connection_);
        const Reply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(c, xcb_get_property(c, 0, tray_, colorsAtom_, XCB_ATOM_CARDINAL, 0, 12), nullptr),
            &std::free);
        if (reply && reply->format == 32) {
            const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
            const int count = xcb_get_property_value_length(reply.get()) / 4;
            now = parse(std::vector<uint32_t>(data, data + count));
        }
    }
    if (now == colors_) return;
    colors_ = now;
    emit changed();
}

bool SystemTrayColors::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t" || !connection_) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    switch (event->response_type & ~0x80) {
    case XCB_PROPERTY_NOTIFY: {
        const auto* property = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (tray_ && property->window == tray_ && property->atom == colorsAtom_) read();
        break;
    }
    case XCB_CLIENT_MESSAGE: {
        // MANAGER: a tray took the selection.
        const auto* client = reinterpret_cast<const xcb_client_message_event_t*>(event);
        if (client->window == root_ && client->type == managerAtom_ && client->data.data32[1] == selection_) findTray();
        break;
    }
    case XCB_DESTROY_NOTIFY: {
        const auto* destroyed = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
        if (tray_ && destroyed->window == tray_) {
            tray_ = XCB_WINDOW_NONE;
            read();
        }
        break;
    }
    default: break;
    }
    // Qt's own tray tracking hears them too.
    return false;
}

}  // namespace zentrol
