// The volumes card's actions as the user meets them: eject through the disk
// service on the system bus (a private bus with a stand-in UDisks2), the
// "Couldn’t Eject" alert, and "Find What’s Using Space…" opening the
// desktop's disk-usage analyser (a stand-in desktop entry).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDBusConnection>
#include <QDBusContext>
#include <QAbstractButton>
#include <QApplication>
#include <QDBusMessage>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Zentrol/Hardware/VolumesPanel.h"
#include "Zentrol/Live/HardwareStore.h"
#include "Zentrol/Live/ProcessMonitor.h"
#include "Zentrol/Views/SignalConfirmation.h"
#include "platform/linux/LinuxMountInfo.h"
#include "platform/linux/UDisksEject.h"
#include "tests/support/Found.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/MonitorFakes.h"
#include "tests/ui/PrivateBus.h"
#include "tests/ui/UiTestSupport.h"

namespace zentrol {
namespace {

namespace fs = std::filesystem;

// UDisks2's file system of one block device: refuses to unmount while
// `refusal` is set, saying it.
class StandInFilesystem : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.UDisks2.Filesystem")
public:
    QString refusal;
    int unmounts = 0;

public slots:
    void Unmount(const QVariantMap&)
    {
        ++unmounts;
        if (!refusal.isEmpty()) sendErrorReply(QStringLiteral("org.freedesktop.UDisks2.Error.DeviceBusy"), refusal);
    }
};

// A variable of this process for the life of the value.
struct ScopedVariable {
    const char* name;
    QByteArray saved;
    bool had;
    ScopedVariable(const char* n, const QByteArray& value) : name(n), saved(qgetenv(n)), had(qEnvironmentVariableIsSet(n))
    {
        qputenv(name, value);
    }
    ~ScopedVariable()
    {
        if (had) qputenv(name, saved);
        else qunsetenv(name);
    }
};

VolumeInfo volume(const std::string& path, const char* name, bool root, bool internal)
{
    return VolumeInfo(path, name, "ext4", 64'000'000'000, 12'000'000'000, std::nullopt, true, internal, !internal,
                      !internal, root);
}

struct VolumesRig {
    test::MonitorRig rig;
    void show(std::vector<VolumeInfo> volumes)
    {
        MonitorSnapshot s = rig.snapshot(0.2);
        HardwareSnapshot hw;
        hw.volumes = std::move(volumes);
        hw.volumesComplete = true;
        s.system.hardware = std::move(hw);
        rig.monitor->apply(s);
    }
};

// The "Couldn’t Eject" alert on screen, as the user sees it.
ConfirmationAlert* ejectAlert()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* alert = qobject_cast<ConfirmationAlert*>(w); alert && alert->isVisible() &&
                                                               alert->title() == QStringLiteral("Couldn\u2019t Eject"))
            return alert;
    return nullptr;
}

void click(VolumesPanel& panel, const std::string& path)
{
    const auto button = panel.ejectButtonRect(path);
    ASSERT_TRUE(button);
    QTest::mouseClick(&panel, Qt::LeftButton, {}, button->center().toPoint());
}

// The disk behind "/" as the kernel names it, found as the eject finds it:
// the device mounted there, or the one whose file system holds it (a root
// that is no mount point, in a chroot). The test needs a real block device.
std::optional<std::string> rootDevice()
{
    std::ifstream in("/proc/self/mountinfo");
    std::stringstream text;
    text << in.rdbuf();
    return UDisksEject::deviceAt("/", text.str(), LinuxMountInfo::rootAsStatSeesIt("/sys"));
}

TEST(VolumesPanel, EjectGoesToTheDiskServiceAndARefusalSaysWhy)
{
    const auto device = rootDevice();
    if (!device) GTEST_SKIP() << "/ is not on a block device here";
    test::PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    ScopedVariable systemBus("DBUS_SYSTEM_BUS_ADDRESS", bus.address().toUtf8());
    auto serviceBus = QDBusConnection::connectToBus(bus.address(), "stand-in-udisks");
    StandInFilesystem filesystem;
    filesystem.refusal = QStringLiteral("Error unmounting /dev/%1: target is busy").arg(QString::fromStdString(*device));
    ASSERT_TRUE(serviceBus.registerObject(QString::fromStdString(UDisksEject::blockObjectPath(*device)), &filesystem,
                                          QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(serviceBus.registerService(QStringLiteral("org.freedesktop.UDisks2")));

    // The volume at "/" shown as an external disk, so it offers Eject.
    VolumesRig rig;
    rig.show({volume("/", "Backup", false, false)});
    QWidget window;
    auto* panel = new VolumesPanel(rig.rig.monitor->hardware(), nullptr, {}, &window);
    window.resize(480, 200);
    panel->resize(480, panel->sizeHint().height());
    window.show();

    click(*panel, "/");
    ASSERT_TRUE(QTest::qWaitFor([&] { return ejectAlert() != nullptr; }, 20000));
    EXPECT_EQ(filesystem.unmounts, 1);
    ConfirmationAlert* alert = &test::found(ejectAlert(), "“Couldn’t Eject” alert");
    EXPECT_EQ(alert->title(), QStringLiteral("Couldn\u2019t Eject"));
    EXPECT_EQ(alert->message(), filesystem.refusal);
    ASSERT_EQ(alert->buttonCount(), 1);
    EXPECT_EQ(alert->buttonTitle(0), QStringLiteral("OK"));
    EXPECT_EQ(panel->visibleVolumes().size(), 1u) << "the volume stays listed";
    EXPECT_TRUE(panel->ejectButtonRect("/")) << "and its button comes back";
    test::saveSnapshot(test::render(alert, 1), QStringLiteral("volumes-couldnt-eject-light-1x.png"));
    alert->press(0);
    EXPECT_FALSE(panel->ejectError());
    EXPECT_TRUE(QTest::qWaitFor([&] { return ejectAlert() == nullptr; }, 5000));

    // Escape closes the alert the same way.
    click(*panel, "/");
    ASSERT_TRUE(QTest::qWaitFor([&] { return ejectAlert() != nullptr; }, 20000));
    QTest::keyClick(&test::found(ejectAlert(), "“Couldn’t Eject” alert"), Qt::Key_Escape);
    EXPECT_FALSE(panel->ejectError());

    // Once the service unmounts, the row goes before the next reading.
    filesystem.refusal.clear();
    click(*panel, "/");
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->visibleVolumes().empty(); }, 20000));
    EXPECT_EQ(filesystem.unmounts, 3);
    EXPECT_FALSE(ejectAlert());
    QDBusConnection::disconnectFromBus("stand-in-udisks");
}

TEST(VolumesPanel, WithoutADiskServiceTheAlertSaysSo)
{
    if (!rootDevice()) GTEST_SKIP() << "/ is not on a block device here";
    ScopedVariable systemBus("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    VolumesRig rig;
    rig.show({volume("/", "Backup", false, false)});
    VolumesPanel panel(rig.rig.monitor->hardware(), nullptr);
    panel.resize(480, panel.sizeHint().height());
    panel.show();
    click(panel, "/");
    ASSERT_TRUE(QTest::qWaitFor([&] { return ejectAlert() != nullptr; }, 20000));
    EXPECT_EQ(test::found(ejectAlert(), "“Couldn’t Eject” alert").message(),
              QStringLiteral("The disk service isn\u2019t available, so the volume can\u2019t be ejected."));
}

// The analyser is looked up each time the card shows: an installed one opens;
// without one the button still opens the first volume in the file manager.
TEST(VolumesPanel, FindWhatsUsingSpaceOpensTheDesktopsAnalyser)
{
    test::TempDir dir;
    const std::string marker = dir.file("opened");
    const std::string program = dir.file("baobab");
    test::writeFile(program, "#!/bin/sh\necho \"analyser $*\" >> '" + marker + "'\n");
    ::chmod(program.c_str(), 0755);
    fs::create_directories(dir.file("data/applications"));
    ScopedVariable dataHome("XDG_DATA_HOME", QByteArray::fromStdString(dir.file("data")));
    ScopedVariable dataDirs("XDG_DATA_DIRS", QByteArray::fromStdString(dir.file("none")));

    VolumesRig rig;
    rig.show({volume("/", "Debian", true, true), volume("/home", "home", false, true)});
    VolumesPanel panel(rig.rig.monitor->hardware(), nullptr);
    panel.resize(480, panel.sizeHint().height());
    panel.show();
    ASSERT_TRUE(panel.usingSpaceButton());
    EXPECT_TRUE(panel.usingSpaceButton()->isVisible());
    EXPECT_EQ(panel.usingSpaceButton()->text(), QStringLiteral("Find What\u2019s Using Space\u2026"));
    EXPECT_FALSE(panel.analyser());

    test::writeFile(dir.file("data/applications/org.gnome.baobab.desktop"),
                    "[Desktop Entry]\nType=Application\nName=Disk Usage Analyzer\nExec=" + program + "\n");
    panel.hide();
    panel.show();
    EXPECT_EQ(panel.analyser(), program);
    QTest::mouseClick(panel.usingSpaceButton(), Qt::LeftButton);
    // The script's echo makes the file before it writes the line.
    EXPECT_TRUE(QTest::qWaitFor([&] { return test::readFile(marker).ends_with('\n'); }, 10000));
    EXPECT_EQ(test::readFile(marker), "analyser \n");
    for (bool dark : {false, true}) {
        test::setEnvironment(&panel, dark);
        test::saveSnapshot(test::render(&panel, 2), QStringLiteral("volumes-find-space-%1-2x.png").arg(dark ? "dark" : "light"));
    }

    // Nothing to look into: no button.
    rig.show({});
    EXPECT_FALSE(panel.usingSpaceButton()->isVisible());
}

}  // namespace
}  // namespace zentrol

#include "VolumesPanelTests.moc"
