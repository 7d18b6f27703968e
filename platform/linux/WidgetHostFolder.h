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
//   Widgets/reload-request   rewritten (atomically) to ask every placed widget
//                            to read the snapshot again; the program watches it.
class WidgetHostFolder final : public WidgetHost {
public:
    static constexpr const char* reloadFileName = "reload-request";

    // `groupContainer` is the shared container (WidgetSnapshotFile's directory).
    explicit WidgetHostFolder(std::string groupContainer);

    std::string folder() const;

    Expected<std::vector<WidgetConfiguration>, std::string> currentConfigurations() override;
    void reloadAllTimelines() override;
    // The names of the placed widgets' entries.
    std::optional<std::string> placementsStamp() override;

private:
    std::string groupContainer_;
    uint64_t reloads_ = 0;
};

}  // namespace zentrol
