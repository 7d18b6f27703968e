#include "Zentrol/Overview/DesktopActions.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace zentrol {

void revealInFileManager(const std::string& path)
{
    const QString file = QString::fromStdString(path);
    const QUrl url = QUrl::fromLocalFile(file);
    auto message = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                  "org.freedesktop.FileManager1", "ShowItems");
    message << QStringList{url.toString()} << QString();
    const auto bus = QDBusConnection::sessionBus();
    if (bus.isConnected() && bus.call(message, QDBus::Block, 2000).type() == QDBusMessage::ReplyMessage) return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(file).absolutePath()));
}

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
