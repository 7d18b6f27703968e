#pragma once

class QWidget;

namespace zentrol {

class AlertLogStore;
class AlertNotifier;
class AppWindows;
class FanController;
struct HardwareServices;
class HelperManager;
class OptimizeService;
class PlistSettingsStore;
class ProcessListState;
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
    AlertLogStore* alertLog = nullptr;     // the alert log (Noticed panel, sidebar badge)
    OptimizeService* optimize = nullptr;   // the one Optimize model (section and sheet)
    AlertNotifier* notifier = nullptr;     // asked for permission when a per-app limit is saved
    // The hosting main window's process list state (search, scope, sort,
    // view mode, expanded nodes); none outside a main window.
    ProcessListState* processList = nullptr;
    HardwareServices* hardware = nullptr;  // drive health and Bluetooth batteries
    FanController* fans = nullptr;         // the fan control under the sensors
    HelperManager* helper = nullptr;       // whether the fan control shows
};

}  // namespace zentrol
