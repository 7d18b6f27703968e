#include "tests/ui/PrivateBus.h"

#include <QCoreApplication>
#include <QSignalSpy>

namespace zentrol::test {

PrivateBus::PrivateBus()
{
    const QString socket = QString::fromStdString(folder_.file("bus"));
    daemon_.start("dbus-daemon", {"--session", "--nofork", "--print-address", "--address=unix:path=" + socket});
    if (!daemon_.waitForStarted(5000) || !daemon_.waitForReadyRead(5000)) return;
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
}

PrivateBus::~PrivateBus()
{
    daemon_.kill();
    daemon_.waitForFinished(2000);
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
