#pragma once

#include <array>
#include <string_view>

#include "widgets/ZentrolWidgetView.h"

namespace zentrol::widgets {

// The one widget the program offers: a static configuration without options.
struct ZentrolOverviewWidget {
    // The app's bundle identifier followed by ".overview".
    static constexpr std::string_view kind = "com.halvora.zentrol.overview";
    static constexpr std::string_view displayName = "Mac Health";
    static constexpr std::string_view description = "How your Mac is doing, with CPU, memory and the busiest apps.";
    static constexpr std::array supportedFamilies{WidgetFamily::small, WidgetFamily::medium, WidgetFamily::large};
};

// Everything the program offers, in order.
struct ZentrolWidgetBundle {
    static constexpr std::array kinds{ZentrolOverviewWidget::kind};
};

}  // namespace zentrol::widgets
