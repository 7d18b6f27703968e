#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/common/Expected.h"

namespace zentrol {

// One widget the user has placed.
struct WidgetConfiguration {
    std::string kind;    // the app's bundle identifier and a suffix: "com.halvora.zentrol.overview"
    std::string family;  // "small", "medium" or "large"

    friend bool operator==(const WidgetConfiguration&, const WidgetConfiguration&) = default;
};

// What shows the app's widgets: asked which are placed, told to reload them.
// Blocking calls; the app makes them off its GUI thread.
class WidgetHost {
public:
    virtual ~WidgetHost() = default;
    // A failure carries the reason, for the log of whoever asked.
    virtual Expected<std::vector<WidgetConfiguration>, std::string> currentConfigurations() = 0;
    virtual void reloadAllTimelines() = 0;
    // Changes whenever a widget is placed or taken away, so a caller knows to
    // ask again at once; none when the host can't tell, and changes then show
    // only at the next periodic question.
    virtual std::optional<std::string> placementsStamp() { return std::nullopt; }
};

}  // namespace zentrol
