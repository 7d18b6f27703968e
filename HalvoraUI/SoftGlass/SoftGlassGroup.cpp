#include "halvora/SoftGlassGroup.h"

#include <cmath>

namespace zentrol {

SoftGlassGroup::SoftGlassGroup(std::optional<qreal> spacing) : spacing_(spacing)
{
    setContentsMargins(0, 0, 0, 0);
    // Absent spacing leaves the platform's default.
    if (spacing) setSpacing(static_cast<int>(std::lround(*spacing)));
}

}  // namespace zentrol
