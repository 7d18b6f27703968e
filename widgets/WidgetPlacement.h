#pragma once

#include <optional>
#include <string>

#include "core/widget/WidgetPlacementFile.h"

namespace zentrol::widgets {

// While it lives, the widget shown by this program counts as placed: its
// entry in the shared container's "Widgets" folder tells the app to keep
// the snapshot written. The entry goes when this does; one left behind by a
// program that was killed names a process that no longer runs, which the
// app does not count.
class WidgetPlacementRegistration {
public:
    // `container` none: nowhere to register, nothing is written.
    WidgetPlacementRegistration(std::optional<std::string> container, WidgetPlacement placement);
    ~WidgetPlacementRegistration();
    WidgetPlacementRegistration(const WidgetPlacementRegistration&) = delete;
    WidgetPlacementRegistration& operator=(const WidgetPlacementRegistration&) = delete;

    bool isRegistered() const { return registered_; }
    // Why the entry could not be written, when it could not.
    const std::optional<std::string>& error() const { return error_; }

private:
    std::optional<std::string> container_;
    WidgetPlacement placement_;
    bool registered_ = false;
    std::optional<std::string> error_;
};

}  // namespace zentrol::widgets
