#pragma once

#include <optional>

namespace zentrol {

class ProcessMonitor;
class TimelineModel;
class ZentrolNavigation;

// The three long-lived models, for code that is not a view: the delegate,
// the link router, the Shortcuts actions and the floating palette. Set once
// at start-up by ZentrolApp, never cleared; before that `current()` is
// absent and such code does nothing. The same instances the windows show.
struct SharedModels {
    ProcessMonitor* monitor = nullptr;
    TimelineModel* timeline = nullptr;
    ZentrolNavigation* navigation = nullptr;

    static const std::optional<SharedModels>& current();
    // Only ZentrolApp sets it, once; a second call is ignored.
    static void set(SharedModels models);
    // When the application object goes away (at exit, or in tests).
    static void clear();
};

}  // namespace zentrol
