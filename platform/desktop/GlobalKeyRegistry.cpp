#include "zentrol/desktop/GlobalKeyRegistry.h"

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <algorithm>
#include <cstdlib>

namespace zentrol {

namespace {

// X11 modifier bits.
constexpr uint16_t shiftMask = 1, lockMask = 2, controlMask = 4, mod1Mask = 8, mod2Mask = 16, mod4Mask = 64;
// Caps Lock and Num Lock change nothing about which combination was pressed.
constexpr uint16_t ignoredLocks[] = {0, lockMask, mod2Mask, lockMask | mod2Mask};
constexpr uint16_t meaningfulModifiers = shiftMask | controlMask | mod1Mask | mod4Mask;
constexpr uint8_t badAccess = 10;

// Refuses everything: the app runs without an X11 display.
class NoDisplayRegistry final : public GlobalKeyRegistry {
public:
    Expected<void, std::string> grab(QKeyCombination) override
    {
        return Unexpected{std::string("Global shortcuts need an X11 desktop.")};
    }
    void release(QKeyCombination) override {}
};

uint32_t lowercase(uint32_t keysym)
{
    if (keysym >= 'A' && keysym <= 'Z') return keysym + 32;
    // Latin-1 capitals, except the multiplication sign.
    if (keysym >= 0xC0 && keysym <= 0xDE && keysym != 0xD7) return keysym + 32;
    return keysym;
}

}  // namespace

// Picks this registry's key events out of the Qt application's X11 stream.
class X11GlobalKeyRegistry::EventFilter final : public QAbstractNativeEventFilter {
public:
    explicit EventFilter(X11GlobalKeyRegistry& registry) : registry_(registry) {}
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t") return false;
        return registry_.handle(message);
    }

private:
    X11GlobalKeyRegistry& registry_;
};

std::unique_ptr<GlobalKeyRegistry> X11GlobalKeyRegistry::create()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return std::make_unique<NoDisplayRegistry>();
    auto registry = std::make_unique<X11GlobalKeyRegistry>(connection);
    registry->filter_ = std::make_unique<EventFilter>(*registry);
    app->installNativeEventFilter(registry->filter_.get());
    return registry;
}

std::unique_ptr<X11GlobalKeyRegistry> X11GlobalKeyRegistry::open(const std::string& display)
{
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return nullptr;
    }
    auto registry = std::make_unique<X11GlobalKeyRegistry>(connection);
    registry->ownsConnection_ = true;
    return registry;
}

X11GlobalKeyRegistry::X11GlobalKeyRegistry(xcb_connection_t* connection) : connection_(connection)
{
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    const xcb_screen_iterator_t screen = xcb_setup_roots_iterator(setup);
    if (screen.rem > 0) root_ = screen.data->root;
}

X11GlobalKeyRegistry::~X11GlobalKeyRegistry()
{
    if (filter_)
        if (auto* app = QCoreApplication::instance()) app->removeNativeEventFilter(filter_.get());
    for (const Grab& grab : grabs_) ungrab(grab);
    xcb_flush(connection_);
    if (ownsConnection_) xcb_disconnect(connection_);
}

uint32_t X11GlobalKeyRegistry::keysym(Qt::Key key)
{
    const int k = static_cast<int>(key);
    // Printable Latin-1: the keysym is the character itself, letters in
    // lower case as the keyboard map lists them first.
    if (k >= 0x20 && k <= 0xFF) return lowercase(static_cast<uint32_t>(k));
    if (k >= Qt::Key_F1 && k <= Qt::Key_F35) return 0xFFBE + static_cast<uint32_t>(k - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Escape: return 0xFF1B;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 0xFF09;
    case Qt::Key_Backspace: return 0xFF08;
    case Qt::Key_Return: return 0xFF0D;
    case Qt::Key_Enter: return 0xFF8D;
    case Qt::Key_Insert: return 0xFF63;
    case Qt::Key_Delete: return 0xFFFF;
    case Qt::Key_Pause: return 0xFF13;
    case Qt::Key_Print: return 0xFF61;
    case Qt::Key_Home: return 0xFF50;
    case Qt::Key_End: return 0xFF57;
    case Qt::Key_Left: return 0xFF51;
    case Qt::Key_Up: return 0xFF52;
    case Qt::Key_Right: return 0xFF53;
    case Qt::Key_Down: return 0xFF54;
    case Qt::Key_PageUp: return 0xFF55;
    case Qt::Key_PageDown: return 0xFF56;
    default: return 0;
    }
}

uint16_t X11GlobalKeyRegistry::modifierMask(Qt::KeyboardModifiers modifiers)
{
    uint16_t mask = 0;
    if (modifiers & Qt::ShiftModifier) mask |= shiftMask;
    if (modifiers & Qt::ControlModifier) mask |= controlMask;
    if (modifiers & Qt::AltModifier) mask |= mod1Mask;
    if (modifiers & Qt::MetaModifier) mask |= mod4Mask;
    return mask;
}

std::vector<uint8_t> X11GlobalKeyRegistry::keycodesFor(uint32_t wanted) const
{
    std::vector<uint8_t> found;
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    const uint8_t first = setup->min_keycode;
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(
        connection_, xcb_get_keyboard_mapping(connection_, first, static_cast<uint8_t>(count)), nullptr);
    if (!reply) return found;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
    const int perCode = reply->keysyms_per_keycode;
    for (int code = 0; code < count; ++code)
        for (int column = 0; column < perCode; ++column)
            if (lowercase(syms[code * perCode + column]) == wanted) {
                found.push_back(static_cast<uint8_t>(first + code));
                break;
            }
    std::free(reply);
    return found;
}

Expected<void, std::string> X11GlobalKeyRegistry::grab(QKeyCombination keys)
{
    for (const Grab& grab : grabs_)
        if (grab.keys == keys) return {};
    const uint32_t sym = keysym(keys.key());
    const std::vector<uint8_t> codes = sym ? keycodesFor(sym) : std::vector<uint8_t>{};
    if (codes.empty()) return Unexpected{std::string("No key on this keyboard types that shortcut.")};
    Grab grab{keys, codes.front(), modifierMask(keys.keyboardModifiers()), false};
    std::vector<xcb_void_cookie_t> cookies;
    for (uint16_t locks : ignoredLocks)
        cookies.push_back(xcb_grab_key_checked(connection_, 0, root_, grab.modifiers | locks, grab.keycode,
                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    bool taken = false, failed = false;
    for (const xcb_void_cookie_t cookie : cookies)
        if (xcb_generic_error_t* error = xcb_request_check(connection_, cookie)) {
            (error->error_code == badAccess ? taken : failed) = true;
            std::free(error);
        }
    if (taken || failed) {
        // None of the variants stays: the shortcut works in full or not at all.
        ungrab(grab);
        xcb_flush(connection_);
        return Unexpected{std::string(taken ? "Another app already uses this shortcut."
                                            : "The desktop refused this shortcut.")};
    }
    grabs_.push_back(grab);
    return {};
}

void X11GlobalKeyRegistry::ungrab(const Grab& grab)
{
    for (uint16_t locks : ignoredLocks)
        xcb_ungrab_key(connection_, grab.keycode, root_, static_cast<uint16_t>(grab.modifiers | locks));
}

void X11GlobalKeyRegistry::release(QKeyCombination keys)
{
    const auto it = std::find_if(grabs_.begin(), grabs_.end(), [&](const Grab& g) { return g.keys == keys; });
    if (it == grabs_.end()) return;
    ungrab(*it);
    xcb_flush(connection_);
    grabs_.erase(it);
}

bool X11GlobalKeyRegistry::handle(const void* message)
{
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const uint8_t type = event->response_type & 0x7F;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) return false;
    // Press and release share one layout.
    const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
    if (key->event != root_) return false;
    const uint16_t modifiers = key->state & meaningfulModifiers;
    if (type == XCB_KEY_PRESS) {
        for (Grab& grab : grabs_)
            if (grab.keycode == key->detail && grab.modifiers == modifiers) {
                grab.held = true;
                return true;
            }
        return false;
    }
    // The modifiers may go up first: a release matches the held key alone.
    for (Grab& grab : grabs_)
        if (grab.keycode == key->detail && grab.held) {
            grab.held = false;
            const QKeyCombination keys = grab.keys;
            // The handler may grab or release: nothing of the list is used after it.
            if (onReleased) onReleased(keys);
            return true;
        }
    return false;
}

void X11GlobalKeyRegistry::dispatchPending()
{
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        handle(event);
        std::free(event);
    }
}

}  // namespace zentrol
