#include "halvora/HalvoraSystemColor.h"

namespace zentrol {

namespace {
QColor grey(int level, double alpha = 1) { return QColor(level, level, level, qRound(alpha * 255)); }
}  // namespace

QColor HalvoraSystemColor::color(Role role, bool dark)
{
    switch (role) {
    case Role::windowBackground: return dark ? grey(0x32) : grey(0xEC);
    case Role::underPageBackground: return dark ? grey(0x28) : grey(0xE3);
    case Role::controlBackground: return dark ? grey(0x1E) : grey(0xFF);
    case Role::textBackground: return dark ? grey(0x1E) : grey(0xFF);
    case Role::label: return dark ? grey(255, 0.85) : grey(0, 0.85);
    case Role::secondaryLabel: return dark ? grey(255, 0.55) : grey(0, 0.5);
    case Role::tertiaryLabel: return dark ? grey(255, 0.25) : grey(0, 0.26);
    case Role::separator: return dark ? grey(255, 0.1) : grey(0, 0.1);
    case Role::controlAccent: return dark ? QColor(0x0A, 0x84, 0xFF) : QColor(0x00, 0x7A, 0xFF);
    }
    return {};
}

}  // namespace zentrol
