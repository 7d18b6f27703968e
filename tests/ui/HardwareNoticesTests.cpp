// Hardware notices count as posted only when the notification service took them.
#include "Zentrol/Hardware/HardwareNotices.h"

#include <QDBusConnection>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/PrivateBus.h"

namespace zentrol {
namespace {

class NoticeServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QStringList titles;

public slots:
    uint Notify(const QString&, uint, const QString&, const QString& summary, const QString&, const QStringList&,
                const QVariantMap&, int)
    {
        titles << summary;
        return static_cast<uint>(titles.size());
    }
};

TEST(HardwareNotices, AcceptedOnlyWhenAllowedAndTakenByTheService)
{
    if (QStandardPaths::findExecutable("dbus-daemon").isEmpty()) GTEST_SKIP() << "no dbus-daemon";
    test::TempDir folder;
    QProcess daemon;
    test::endWithTheTests(daemon);
    daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address",
                                 "--address=unix:path=" + QString::fromStdString(folder.file("bus"))});
    ASSERT_TRUE(daemon.waitForStarted(5000) && daemon.waitForReadyRead(5000));
    const QString address = QString::fromUtf8(daemon.readLine()).trimmed();
    auto appBus = QDBusConnection::connectToBus(address, "hardware-notices-app");

    const auto post = [&](bool allowed) {
        std::optional<bool> answer;
        postHardwareNotice("Drive failing", "Back it up now.", "drive.X", allowed, [&](bool a) { answer = a; }, appBus);
        EXPECT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 5000));
        return answer.value_or(true);
    };
    EXPECT_FALSE(post(true)) << "no notification service on the bus";

    auto serverBus = QDBusConnection::connectToBus(address, "hardware-notices-server");
    NoticeServer server;
    ASSERT_TRUE(test::serveNotifications(serverBus, server));
    EXPECT_FALSE(post(false)) << "not allowed: nothing is sent";
    EXPECT_TRUE(server.titles.isEmpty());
    EXPECT_TRUE(post(true));
    EXPECT_EQ(server.titles, QStringList{"Drive failing"});

    QDBusConnection::disconnectFromBus("hardware-notices-app");
    QDBusConnection::disconnectFromBus("hardware-notices-server");
    daemon.kill();
    daemon.waitForFinished(2000);
}

}  // namespace
}  // namespace zentrol

#include "HardwareNoticesTests.moc"
