#pragma once

#include <QKeyCombination>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/common/Expected.h"

struct xcb_connection_t;

namespace zentrol {

// Key combinations taken for the whole desktop: while grabbed, pressing one
// anywhere reaches this app and no other. GUI thread only.
class GlobalKeyRegistry {
public:
    virtual ~GlobalKeyRegistry() = default;

    // Takes a combination; a sentence saying why when it can't (another app
    // holds it, no key on this keyboard makes it, no desktop to take it from).
    virtual Expected<void, std::string> grab(QKeyCombination keys) = 0;
    // Gives a grabbed combination back; nothing for one not grabbed.
    virtual void release(QKeyCombination keys) = 0;

    // Runs when a grabbed combination is let go (once per press, however
    // long it is held).
    std::function<void(QKeyCombination)> onReleased;
};

// The X11 form: XGrabKey on the root window for the combination with and
// without Caps Lock and Num Lock, and the key events picked out of the
// connection's event stream.
class X11GlobalKeyRegistry final : public GlobalKeyRegistry {
public:
    // On the Qt application's X11 connection, its events read through a
    // native event filter; a registry that refuses every grab when the app
    // has no X11 display.
    static std::unique_ptr<GlobalKeyRegistry> create();

    // On a connection of its own to a display (":1"); none when the display
    // can't be reached. Its events are read by `dispatchPending`.
    static std::unique_ptr<X11GlobalKeyRegistry> open(const std::string& display);

    // On a connection of the caller's; its events reach `handle` through
    // `dispatchPending` or the caller's own loop.
    explicit X11GlobalKeyRegistry(xcb_connection_t* connection);
    ~X11GlobalKeyRegistry() override;

    Expected<void, std::string> grab(QKeyCombination keys) override;
    void release(QKeyCombination keys) override;

    // An xcb_generic_event_t; true when it was a grabbed combination (then
    // it was handled).
    bool handle(const void* event);
    // Reads and handles what has arrived on the connection.
    void dispatchPending();

    // The X keysym for a Qt key, 0 for keys without one.
    static uint32_t keysym(Qt::Key key);
    // The X modifier mask for Qt's keyboard modifiers.
    static uint16_t modifierMask(Qt::KeyboardModifiers modifiers);

private:
    struct Grab {
        QKeyCombination keys;
        uint8_t keycode = 0;
        uint16_t modifiers = 0;
        bool held = false;
    };
    std::vector<uint8_t> keycodesFor(uint32_t keysym) const;
    void ungrab(const Grab& grab);

    xcb_connection_t* connection_;
    bool ownsConnection_ = false;
    uint32_t root_ = 0;
    std::vector<Grab> grabs_;
    class EventFilter;
    std::unique_ptr<EventFilter> filter_;
};

}  // namespace zentrol
