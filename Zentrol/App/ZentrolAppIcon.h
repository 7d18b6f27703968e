#pragma once

#include <QIcon>

namespace zentrol {

// Zentrol's mark: a rounded blue tile with a pulse line. Set as the
// application's window icon at start-up, so the task bar, the kit's About
// window and the onboarding all show the same mark.
struct ZentrolAppIcon {
    // At the usual icon sizes, 16 to 512 pixels.
    static QIcon icon();
};

}  // namespace zentrol
