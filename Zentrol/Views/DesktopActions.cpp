#include "Zentrol/Views/DesktopActions.h"

#include <QDesktopServices>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace zentrol {

void openURLString(const std::string& address)
{
    const QString text = QString::fromStdString(address);
    if (text == loginItemsSettingsAddress) {
        // The programs started at login are the desktop's autostart entries.
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::ConfigLocation) + "/autostart";
        QDir().mkpath(folder);
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
        return;
    }
    if (text == batterySettingsAddress) {
        for (const auto& [program, argument] : {std::pair{"gnome-control-center", "power"}, {"systemsettings", "kcm_powerdevilprofilesconfig"},
                                                {"xfce4-power-manager-settings", ""}}) {
            const QString found = QStandardPaths::findExecutable(program);
            if (found.isEmpty()) continue;
            QProcess::startDetached(found, argument[0] ? QStringList{argument} : QStringList{});
            return;
        }
        return;
    }
    const QUrl url(text, QUrl::StrictMode);
    if (url.isValid() && !url.scheme().isEmpty()) QDesktopServices::openUrl(url);
}

}  // namespace zentrol
