#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/common/Date.h"
#include "core/common/Expected.h"
#include "widgets/ZentrolWidgetView.h"

namespace zentrol::widgets {

// The program's command line.
struct WidgetOptions {
    enum class Appearance { automatic, light, dark };

    WidgetFamily family = WidgetFamily::medium;
    Appearance appearance = Appearance::automatic;
    bool increasedContrast = false;
    std::optional<std::string> container;  // default: the app group's container
    std::optional<std::string> png;        // render once to this file and exit
    double scale = 1;                      // device pixels per point of the PNG
    bool gallery = false;                  // the widget gallery: an empty snapshot shows the preview
    std::optional<Date> now;               // the time to render or list at
    bool printTimeline = false;
    bool help = false;

    // A sentence naming the argument at fault when parsing fails.
    static Expected<WidgetOptions, std::string> parse(const std::vector<std::string>& arguments);
    static const char* usage();
};

}  // namespace zentrol::widgets
