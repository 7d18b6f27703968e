#pragma once

#include <QString>

#include <memory>
#include <string>

class QDBusConnection;

namespace zentrol {

class ConfirmationAlert;

// A launch that ends before the app could start (its instance lock can't be
// used) is said where its user looks: always on stderr; as a notification
// when the session started it at login; in the kit's alert when the user
// opened it where a display shows it. A launch from a cron job or an ssh
// shell has only stderr.
class LaunchRefusal {
public:
    static constexpr const char* title = "Zentrol can’t open";

    // The alert saying `sentence`, with its one OK button.
    static std::unique_ptr<ConfirmationAlert> alert(const QString& sentence);
    // Says `sentence` with the application object a launch made: a login
    // launch as a notification on `bus`, or, when that has no notification
    // service or the user opened it, in the alert, waiting for its answer.
    // `showsAlerts`: whether a window can be seen and answered.
    static void say(const QString& sentence, bool launchedAtLogin, const QDBusConnection& bus, bool showsAlerts);
    // From main(), before any application object: says `sentence` as above
    // with one of its own, and answers the launch's exit status.
    static int end(int& argc, char** argv, const std::string& sentence, bool launchedAtLogin);
};

}  // namespace zentrol
