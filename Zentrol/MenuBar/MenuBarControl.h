#pragma once

#include <QObject>

namespace zentrol {

// What the menu bar controller offers the delegate.
class MenuBarControl : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Closes the shown popover, or opens the first visible item's; false
    // when no item is visible.
    virtual bool toggleDropdown() = 0;
};

}  // namespace zentrol
