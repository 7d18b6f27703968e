#pragma once

class QWidget;

namespace zentrol {

// Kept for callers of the shimmer effect; it leaves the widget unchanged.
inline void halvoraShimmer(QWidget*) {}

}  // namespace zentrol
