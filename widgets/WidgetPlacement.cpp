#include "widgets/WidgetPlacement.h"

namespace zentrol::widgets {

WidgetPlacementRegistration::WidgetPlacementRegistration(std::optional<std::string> container, WidgetPlacement placement)
    : container_(std::move(container)), placement_(std::move(placement))
{
    if (!container_) return;
    const auto written = WidgetPlacementFile::write(*container_, placement_);
    registered_ = written.hasValue();
    if (!written) error_ = written.error().message();
}

WidgetPlacementRegistration::~WidgetPlacementRegistration()
{
    if (registered_ && container_) WidgetPlacementFile::remove(*container_, placement_);
}

}  // namespace zentrol::widgets
