#include "Zentrol/Hardware/HardwareNotices.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace zentrol {

void postHardwareNotice(const QString& title, const QString& body, const QString& identifier, bool allowed,
                        std::function<void(bool accepted)> accepted, QDBusConnection bus)
{
    if (!allowed || !bus.isConnected()) {
        if (accepted) accepted(false);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
                                                       QStringLiteral("/org/freedesktop/Notifications"),
                                                       QStringLiteral("org.freedesktop.Notifications"),
                                                       QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("category"), QStringLiteral("device"));
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("zentrol"));
    hints.insert(QStringLiteral("x-zentrol-request"), identifier);
    call << QStringLiteral("Zentrol") << uint32_t(0) << QStringLiteral("zentrol") << title << body << QStringList()
         << hints << int32_t(-1);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [accepted = std::move(accepted)](QDBusPendingCallWatcher* w) {
                         w->deleteLater();
                         const QDBusPendingReply<uint32_t> reply = *w;
                         if (accepted) accepted(!reply.isError());
                     });
}

}  // namespace zentrol
