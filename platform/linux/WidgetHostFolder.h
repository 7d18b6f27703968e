#pragma once

#include <string>

#include "zentrol/platform/WidgetHost.h"

namespace zentrol {

// The widget program's side of the app's widget host, through files in the
// shared application-group container:
//   Widgets/<pid>-<family>.json  one per placed widget (WidgetPlacementFile):
//                            the widget program writes it while it shows the
//                            widget and removes it when it goes. An entry whose
//                            pid names no process is left over from a widget
//                            program that ended, and is not counted.
// A reload of every placed widget is the snapshot file's reload request
// beside the snapshot, in the folder the widget program watches.
class WidgetHostFolder final : public WidgetHost {
public:

    // `groupContainer` is the shared container (WidgetSnapshotFile's directory).
    explicit WidgetHostFolder(std::string groupContainer);

    std::string folder() const;

    Expected<std::vector<WidgetConfiguration>, std::string> currentConfigurations() override;
    void reloadAllTimelines() override;
    // The names of the placed widgets' entries.
    std::optional<std::string> placementsStamp() override;

private:
    std::string groupContainer_;
};

}  // namespace zentrol
