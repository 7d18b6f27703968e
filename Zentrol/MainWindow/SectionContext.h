#pragma once

class QWidget;

namespace zentrol {

class AppWindows;
class PlistSettingsStore;
class ProcessMonitor;
class TimelineModel;
class ZentrolNavigation;

// The long-lived models a section of the main window is built from. They
// outlive every window; a section keeps references, never ownership.
struct SectionContext {
    ProcessMonitor& monitor;
    ZentrolNavigation& navigation;
    TimelineModel& timeline;
    PlistSettingsStore& settings;
    AppWindows& windows;
};

}  // namespace zentrol
