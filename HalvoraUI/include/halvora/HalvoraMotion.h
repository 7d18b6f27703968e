#pragma once

#include "halvora/SoftMotion.h"

namespace zentrol::HalvoraMotion {

// Presses and hovers.
inline constexpr SoftSpring quick{0.28, 0.72};
// Entrances, number changes and the check mark's retreat.
inline constexpr SoftSpring smooth{0.42, 0.9};
// The check mark's pop.
inline constexpr SoftSpring bouncy{0.5, 0.58};

}  // namespace zentrol::HalvoraMotion
