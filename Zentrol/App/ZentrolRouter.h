#pragma once

#include <QObject>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/commands/ZentrolLink.h"
#include "core/common/Clock.h"
#include "core/history/TimelineZoom.h"

namespace zentrol {

class AppWindows;

// Turns "zentrol:" links into navigation and brings up the right window.
// Links come from the widget, notifications, other programs and the
// desktop's URL handler, through the single-instance channel. GUI thread only.
class ZentrolRouter : public QObject {
    Q_OBJECT
public:
    ZentrolRouter(AppWindows& windows, const Clock& clock, QObject* parent = nullptr);

    // Shows the floating command palette with a query; set by the palette.
    // Without it, a palette link does nothing.
    std::function<void(const std::string& query)> showPalette;

    // The delegate's entry: each URL that parses is routed, in order, once
    // the current call has returned; the rest are dropped silently. Returns
    // how many will be routed.
    size_t open(const std::vector<std::string>& urls);
    // One link, at once. Dropped while the shared models are not set up.
    void route(const ZentrolLink& link);

    // The shortest zoom that reaches back `ageSeconds` (a future date counts
    // as 0); none beyond a month.
    static std::optional<TimelineZoom> replayZoom(double ageSeconds);

signals:
    void routed();

private:
    AppWindows& windows_;
    const Clock& clock_;
};

}  // namespace zentrol
