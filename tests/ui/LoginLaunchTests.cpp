// The built app started at login, with no window: its background reads run
// on their own. Here the drive-health read finds a drive whose S.M.A.R.T.
// check fails (a stand-in smartctl first on PATH, real lsblk) and the notice
// reaches a notification service on a private session bus.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDBusConnection>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTest>

#include <filesystem>
#include <string>
#include <vector>

#include "Zentrol/Hardware/DriveHealthStore.h"
#include "core/common/ZentrolPaths.h"
#include "platform/linux/PlistSettingsStore.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/PrivateBus.h"

namespace zentrol {
namespace {

namespace fs = std::filesystem;

const QString builtApp() { return QString::fromLatin1(ZENTROL_BUNDLE_OUTPUT) + "/MacOS/Zentrol"; }

// A folder with the stand-in smartctl (a drive whose check fails) in bin/,
// and the app started at login on a private bus with its home there.
struct LoginLaunchRig {
    test::TempDir dir;
    QProcess zentrol;

    explicit LoginLaunchRig(const QString& busAddress)
    {
        fs::create_directories(dir.file("bin"));
        const std::string smartctl = dir.file("bin/smartctl");
        test::writeFile(smartctl, "#!/bin/sh\n"
                                  "echo \"$*\" >> \"$(dirname \"$0\")/../smartctl.log\"\n"
                                  "echo '{\"model_name\":\"Zentrol Test Disk\",\"smart_status\":{\"passed\":false}}'\n"
                                  "exit 8\n");
        ::chmod(smartctl.c_str(), 0755);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("ZENTROL_HOME", QString::fromStdString(dir.file("home")));
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("DBUS_SESSION_BUS_ADDRESS", busAddress);
        environment.insert("PATH", QString::fromStdString(dir.file("bin")) + ":" + environment.value("PATH"));
        zentrol.setProcessEnvironment(environment);
        zentrol.setProcessChannelMode(QProcess::MergedChannels);
        test::endWithTheTests(zentrol);
        zentrol.start(builtApp(), {QStringLiteral("--launched-at-login")});
    }
    ~LoginLaunchRig()
    {
        zentrol.terminate();
        if (!zentrol.waitForFinished(10000)) zentrol.kill();
    }
    // The drives the app's settings record as announced.
    std::vector<std::string> notified()
    {
        const QByteArray saved = qgetenv("ZENTROL_HOME");
        qputenv("ZENTROL_HOME", QByteArray::fromStdString(dir.file("home")));
        PlistSettingsStore settings(ZentrolPaths::settingsFile());
        qputenv("ZENTROL_HOME", saved);
        std::vector<std::string> out;
        if (const auto v = settings.object(DriveHealthStore::notifiedKey))
            if (const auto* array = v->asArray())
                for (const PlistValue& e : *array)
                    if (const std::string* key = e.asString()) out.push_back(*key);
        return out;
    }
};

TEST(LoginLaunch, AFailingDriveIsAnnouncedWithoutAnyWindow)
{
    if (!fs::exists(builtApp().toStdString())) GTEST_SKIP() << "the app isn't built";
    if (QStandardPaths::findExecutable("lsblk").isEmpty()) GTEST_SKIP() << "no lsblk";
    if (DriveHealthStore::localVolumes().empty()) GTEST_SKIP() << "no local volume on a block device here";
    test::NotificationDesktop desktop(QStringLiteral("login-launch-notices"));
    ASSERT_TRUE(desktop.serving);
    const test::NotificationServiceStandIn& service = desktop.server;

    LoginLaunchRig rig(desktop.bus.address());
    test::TempDir& dir = rig.dir;
    QProcess& zentrol = rig.zentrol;
    ASSERT_TRUE(zentrol.waitForStarted(10000));

    // The first read comes two minutes after launch; allow for a busy machine.
    const bool announced = test::waitOnBus(
        [&] { return service.summaries().contains("Zentrol Test Disk Is Failing") || zentrol.state() != QProcess::Running; },
        24'000);
    EXPECT_TRUE(announced && service.summaries().contains("Zentrol Test Disk Is Failing"))
        << "posted: " << service.summaries().join(" / ").toStdString() << "\n"
        << zentrol.readAll().toStdString();
    EXPECT_EQ(zentrol.state(), QProcess::Running) << "still running in the background";
    if (const int at = static_cast<int>(service.summaries().indexOf("Zentrol Test Disk Is Failing")); at >= 0) {
        EXPECT_EQ(service.bodies()[at].toStdString(), "S.M.A.R.T. reports the drive is failing. Back up your data now.");
    }
    EXPECT_NE(test::readFile(dir.file("smartctl.log")).find("-j -a /dev/"), std::string::npos);

    zentrol.terminate();
    if (!zentrol.waitForFinished(10000)) zentrol.kill();
}

// With no notification service to show it, the failing drive is still
// recorded as announced, so its notice does not come back at every read.
TEST(LoginLaunch, AFailingDriveNoServiceShowedIsRecordedAsAnnounced)
{
    if (!fs::exists(builtApp().toStdString())) GTEST_SKIP() << "the app isn't built";
    if (QStandardPaths::findExecutable("lsblk").isEmpty()) GTEST_SKIP() << "no lsblk";
    if (DriveHealthStore::localVolumes().empty()) GTEST_SKIP() << "no local volume on a block device here";
    test::PrivateBus bus;  // nobody owns org.freedesktop.Notifications on it
    ASSERT_FALSE(bus.address().isEmpty());

    LoginLaunchRig rig(bus.address());
    ASSERT_TRUE(rig.zentrol.waitForStarted(10000));
    // The first read comes two minutes after launch; allow for a busy machine.
    const auto recorded = [&] {
        for (const std::string& key : rig.notified())
            if (key.starts_with("Zentrol Test Disk|")) return true;
        return false;
    };
    const bool stored = test::waitOnBus([&] { return recorded() || rig.zentrol.state() != QProcess::Running; }, 24'000);
    EXPECT_TRUE(stored && recorded()) << "recorded: " << ::testing::PrintToString(rig.notified()) << "\n"
                                      << "smartctl: " << test::readFile(rig.dir.file("smartctl.log")) << "\n"
                                      << rig.zentrol.readAll().toStdString();
    EXPECT_EQ(rig.zentrol.state(), QProcess::Running) << "still running in the background";
}

}  // namespace
}  // namespace zentrol
