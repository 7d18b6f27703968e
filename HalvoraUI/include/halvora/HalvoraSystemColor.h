#pragma once

#include <QColor>

namespace zentrol {

// The platform's named colours, as the kit draws them where a theme sets no
// colour of its own. Fixed values per appearance, so every desktop style
// draws the kit alike.
struct HalvoraSystemColor {
    enum class Role {
        windowBackground, underPageBackground, controlBackground, textBackground,
        label, secondaryLabel, tertiaryLabel, separator, controlAccent
    };
    static QColor color(Role role, bool isDark);
};

}  // namespace zentrol
