#include "Zentrol/Common/FileManagerReveal.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#include <optional>

namespace zentrol {
namespace {

std::optional<QDBusConnection>& namedBus()
{
    static std::optional<QDBusConnection> bus;
    return bus;
}

void openFolderOf(const QString& file) { QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(file).absolutePath())); }

}  // namespace

void setFileManagerBus(const QDBusConnection& bus) { namedBus() = bus; }

void revealInFileManager(const std::string& path)
{
    const QString file = QString::fromStdString(path);
    const QDBusConnection bus = namedBus().value_or(QDBusConnection::sessionBus());
    if (!bus.isConnected()) {
        openFolderOf(file);
        return;
    }
    auto message = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                                  QStringLiteral("/org/freedesktop/FileManager1"),
                                                  QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    message << QStringList{QUrl::fromLocalFile(file).toString()} << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, 2000), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, file] {
        if (watcher->isError()) openFolderOf(file);
        watcher->deleteLater();
    });
}

}  // namespace zentrol
