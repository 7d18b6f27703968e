#include "tests/ui/PrivateBus.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include "Zentrol/Common/FileManagerReveal.h"

namespace zentrol::test {

PrivateBus::PrivateBus()
{
    const QString socket = QString::fromStdString(folder_.file("bus"));
    endWithTheTests(daemon_);
    daemon_.start("dbus-daemon", {"--session", "--nofork", "--print-address", "--address=unix:path=" + socket});
    if (!daemon_.waitForStarted(5000) || !daemon_.waitForReadyRead(5000)) return;
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
}

PrivateBus::~PrivateBus()
{
    daemon_.kill();
    daemon_.waitForFinished(2000);
}

FileManagerStandIn::FileManagerStandIn(const PrivateBus& bus)
{
    static int made = 0;
    name_ = QStringLiteral("file-manager-stand-in-%1").arg(++made);
    if (bus.address().isEmpty()) return;
    auto files = QDBusConnection::connectToBus(bus.address(), name_);
    serving_ = files.registerObject("/org/freedesktop/FileManager1", this, QDBusConnection::ExportAllSlots) &&
               files.registerService("org.freedesktop.FileManager1");
    setFileManagerBus(QDBusConnection::connectToBus(bus.address(), name_ + "-app"));
}

FileManagerStandIn::~FileManagerStandIn()
{
    setFileManagerBus(QDBusConnection::sessionBus());
    QDBusConnection::disconnectFromBus(name_ + "-app");
    QDBusConnection::disconnectFromBus(name_);
}

bool waitOnBus(const std::function<bool()>& done, int rounds)
{
    for (int i = 0; i < rounds && !done(); ++i) {
        QSignalSpy never(QCoreApplication::instance(), &QObject::destroyed);
        never.wait(10);
    }
    return done();
}

}  // namespace zentrol::test
