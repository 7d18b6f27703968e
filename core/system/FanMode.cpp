#include "core/system/FanMode.h"

namespace zentrol {

std::string title(FanMaxDuration d) { return std::to_string(minutes(d)) + " min"; }

FanModeKind FanMode::kind() const
{
    struct Visitor {
        FanModeKind operator()(const Automatic&) const { return FanModeKind::automatic; }
        FanModeKind operator()(const Manual&) const { return FanModeKind::manual; }
        FanModeKind operator()(const Max&) const { return FanModeKind::max; }
        FanModeKind operator()(const Curve&) const { return FanModeKind::curve; }
    };
    return std::visit(Visitor{}, value);
}

}  // namespace zentrol
