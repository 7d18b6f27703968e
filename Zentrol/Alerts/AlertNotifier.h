#pragma once

#include <QDBusConnection>
#include <QObject>

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "Zentrol/Live/ProcessMonitor.h"
#include "core/alerts/AlertFiring.h"
#include "core/common/Clock.h"

class QDBusMessage;

namespace zentrol {

class SettingsStore;

// Turns fired alerts into desktop notifications (org.freedesktop.Notifications
// on the session bus) with the buttons "Snooze 1 Hour" and "Ignore This App",
// and turns a press back into an action for the app. Only signals sent by the
// notification service the alert was posted to are believed. Whether alerts
// may be shown is the app's own setting. GUI thread only.
class AlertNotifier : public QObject {
    Q_OBJECT
public:
    static constexpr const char* service = "org.freedesktop.Notifications";
    static constexpr const char* objectPath = "/org/freedesktop/Notifications";
    static constexpr const char* interface = "org.freedesktop.Notifications";
    static constexpr const char* category = "zentrol.alert";
    static constexpr const char* snoozeAction = "zentrol.alert.snooze";
    static constexpr const char* ignoreAction = "zentrol.alert.ignore";
    static constexpr const char* defaultAction = "default";
    static constexpr const char* authorizationKey = "zentrol.notifications.authorization";

    enum class Authorization { notDetermined, denied, authorized };

    // What a notification carries for its answer.
    struct UserInfo {
        std::optional<int64_t> pid;
        std::string app;
        std::optional<std::string> kind;
        // The start time of the alert's process when it was posted: Show
        // goes to the process only while its pid still names it.
        std::optional<Date> startTime;
    };
    // What an answer asks of the app.
    struct Decision {
        std::optional<ProcessMonitor::NotificationAction> action;  // only with an app name
        std::optional<int32_t> reveal;                              // only a positive pid
    };
    static Decision decide(const UserInfo& info, const std::string& actionKey);

    AlertNotifier(SettingsStore& settings, const Clock& clock, QDBusConnection bus = QDBusConnection::sessionBus(),
                  QObject* parent = nullptr);

    // Listens for the answers; later calls do nothing.
    void install();
    bool isInstalled() const { return installed_; }

    // Asks for permission: the desktop has no prompt, so it is granted, and
    // kept as our own record, when the notification service answers on the
    // session bus and the user has not turned Zentrol's notifications off.
    // The completion runs later on the GUI thread.
    void requestAuthorization(std::function<void(bool)> completion = {});
    // The stored record alone.
    Authorization authorizationStatus() const;
    void setAuthorization(Authorization authorization);
    // The permission as it stands now: denied while no notification service
    // answers (GetCapabilities) or the user's switch for Zentrol is off (our
    // record, or the desktop's own per-app switch where it has one); else the
    // stored record. The completion runs later on the GUI thread.
    void readAuthorization(std::function<void(Authorization)> completion);
    // Opens the desktop's notification settings; false when it has none.
    static bool openNotificationSettings();
    // The desktop's per-app switch: GNOME keeps one for each app.
    static constexpr const char* desktopSwitchSchema =
        "org.gnome.desktop.notifications.application:/org/gnome/desktop/notifications/application/com-halvora-zentrol/";
    // How long the notification service has to answer.
    static constexpr int probeTimeoutMs = 3000;

    // Posts one alert. Without permission nothing is shown, but the post
    // still counts for `lastAlertDate`.
    void post(const AlertFiring& firing);
    std::optional<Date> lastAlertDate() const { return lastAlertDate_; }
    // A sample alert with the same buttons, which do nothing for it (no app,
    // pid 0). Not counted as a post and not logged.
    void sendTest();
    // A notice that is not an alert (stored data that could not be read):
    // the sentence alone, without the alert actions.
    void postNotice(const QString& title, const QString& body);

    std::function<void(const ProcessMonitor::NotificationAction&)> onAction;
    // None: the alert's process ended and its pid now names another one, so
    // the processes are shown with nothing selected.
    std::function<void(std::optional<int32_t>)> onReveal;

    // The answers arrive here (from the bus; tests may call them).
    void handleActionInvoked(const QString& sender, uint32_t id, const QString& actionKey);
    void handleClosed(const QString& sender, uint32_t id);

signals:
    void didPost();

private slots:
    void actionInvoked(const QDBusMessage& message);
    void notificationClosed(const QDBusMessage& message);

private:
    // Calls `answered` on the GUI thread with whether the service answered.
    void probeService(std::function<void(bool)> answered);
    // Calls `off` on the GUI thread with whether the desktop's switch for Zentrol is off.
    void readDesktopSwitch(std::function<void(bool)> off);
    void send(const QString& title, const QString& body, const QString& thread, const QString& request, UserInfo info);

    SettingsStore& settings_;
    const Clock& clock_;
    QDBusConnection bus_;
    bool installed_ = false;
    std::optional<Date> lastAlertDate_;
    // Posted and not yet closed, by the id the service gave, with the unique
    // bus name of the service that gave it.
    struct Posted {
        QString owner;
        UserInfo info;
    };
    std::map<uint32_t, Posted> posted_;
};

}  // namespace zentrol
