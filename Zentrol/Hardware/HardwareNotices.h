#pragma once

#include <QDBusConnection>
#include <QString>

#include <functional>

namespace zentrol {

// Posts a hardware notice (a failing drive, a low Bluetooth battery) through
// the desktop's notification service. `accepted`, when given, hears once
// whether the service took it: false when notices are not allowed, no
// service runs, or the call failed, so the caller can try again later.
void postHardwareNotice(const QString& title, const QString& body, const QString& identifier, bool allowed,
                        std::function<void(bool accepted)> accepted = {},
                        QDBusConnection bus = QDBusConnection::sessionBus());

}  // namespace zentrol
