#pragma once

#include <QPixmap>

namespace zentrol {

// The running application's icon at a size in points: the window icon the
// app set, or, without one, a plain tile with the app's initial.
struct HalvoraAppIcon {
    static QPixmap pixmap(qreal side, qreal devicePixelRatio);
};

}  // namespace zentrol
