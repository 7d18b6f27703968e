#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace zentrol {

class AlertNotifier;
class NotificationsRow;
class OnboardingState;
class ProcessMonitor;
class SettingsStore;
class StatusRow;
class OnboardingSwitch;

// The menu-bar switch of the onboarding: "zentrol.showMenuBarExtra", true
// unless stored false; every change is stored at once.
class ZentrolOnboardingPrefs : public QObject {
    Q_OBJECT
public:
    explicit ZentrolOnboardingPrefs(SettingsStore& settings, QObject* parent = nullptr);
    bool showMenuBarExtra() const { return show_; }
    void setShowMenuBarExtra(bool show);

signals:
    void showMenuBarExtraChanged();

private:
    SettingsStore& settings_;
    bool show_ = true;
};

// The welcome window's two pages: what the app does, and how it is set up
// (reading every process, CPU alerts, the menu bar).
class ZentrolOnboardingView : public QWidget {
    Q_OBJECT
public:
    // `notifier` none: the permission is never read and stays "Checking…".
    ZentrolOnboardingView(ProcessMonitor& monitor, OnboardingState* state, ZentrolOnboardingPrefs* prefs,
                          std::function<void()> onFinish, AlertNotifier* notifier = nullptr, QWidget* parent = nullptr);

    // "Ready", or "3 show —"; and the CPU rule's line, "Above 80 % for 2 min.".
    static std::string restrictedStatus(int64_t restrictedCount);
    static std::string cpuAlertDetail(double thresholdPercent, double durationSeconds);

private:
    QWidget* page(int index);
    QWidget* welcomePage();
    QWidget* setUpPage();
    void refresh();

    ProcessMonitor& monitor_;
    QPointer<OnboardingState> state_;
    QPointer<ZentrolOnboardingPrefs> prefs_;
    QPointer<AlertNotifier> notifier_;
    QPointer<StatusRow> restricted_;
    QPointer<StatusRow> cpu_;
    QPointer<NotificationsRow> notifications_;
    QPointer<StatusRow> menuBar_;
    QPointer<OnboardingSwitch> cpuSwitch_;
    QPointer<OnboardingSwitch> menuBarSwitch_;
};

// Whether the settings domain was used before: a stored "zentrol." key
// other than the onboarding's own flag and the menu-bar layout version.
bool hasPriorSettings(const std::vector<std::string>& storedKeys);

// The welcome window, shown once to a new user (and from the Help menu).
class OnboardingWindowHost : public QObject {
    Q_OBJECT
public:
    static constexpr const char* defaultsKey = "zentrol.onboardingShown";
    static constexpr const char* title = "Welcome to Zentrol";

    static OnboardingWindowHost& shared();

    // Marks the onboarding shown, then brings the window up (a new one when
    // none is open), kept above `owner` when one is given. The notifier
    // answers for the notification permission.
    void show(ProcessMonitor& monitor, SettingsStore& settings, AlertNotifier* notifier, QWidget* owner = nullptr);
    // Closes the window and forgets it.
    void finish();
    QWidget* window() const { return window_; }

private:
    QPointer<QWidget> window_;
};

}  // namespace zentrol
