// What the composed app writes when the user changes something: a settings
// file or history it can't write (a full or read-only disk of its own, which
// the test mounts) is said once where the user meets it and again only after
// a write went through in between, while the file on disk stays whole; and a
// settings file that is the user's own link to a file elsewhere stays a link
// whose target takes the change. Set ZENTROL_UI_SNAPSHOT_DIR to keep the
// settings window's images.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include "Zentrol/App/AppInstance.h"
#include "Zentrol/App/LaunchRefusal.h"
#include "Zentrol/App/ZentrolApp.h"
#include "Zentrol/App/ZentrolOnboarding.h"
#include "Zentrol/Live/AppWindows.h"
#include "Zentrol/Live/StoredDataNotices.h"
#include "Zentrol/Live/TimelineModel.h"
#include "Zentrol/Live/TimelineRecorder.h"
#include "Zentrol/Live/ZentrolNavigation.h"
#include "Zentrol/MainWindow/MainWindow.h"
#include "Zentrol/Settings/SettingsPanes.h"
#include "Zentrol/Settings/SettingsWindow.h"
#include "Zentrol/Views/SignalConfirmation.h"
#include "Zentrol/Views/StoredDataBanner.h"
#include "core/alerts/AlertRuleSet.h"
#include "core/common/AtomicFile.h"
#include "core/common/Clock.h"
#include "core/common/SettingsKeys.h"
#include "core/common/ZentrolPaths.h"
#include "core/health/EnergyGuardPolicy.h"
#include "core/history/TimelineCodec.h"
#include "core/history/TimelineStore.h"
#include "halvora/HalvoraThemeStore.h"
#include "halvora/HalvoraButton.h"
#include "halvora/HalvoraLabel.h"
#include "halvora/HalvoraToggle.h"
#include "platform/linux/PlistSettingsStore.h"
#include "tests/support/ReachableCopies.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/LaunchedApp.h"
#include "tests/ui/PrivateBus.h"
#include "tests/ui/UiTestSupport.h"

namespace zentrol::storedwrites {
namespace {

namespace fs = std::filesystem;

std::string writtenBytes(const std::string& path)
{
    const auto read = AtomicFile::readStored(path, 512u << 20);
    return read ? read->bytes : std::string();
}

// The app launched with its window and its settings window open on General.
struct LaunchedWithSettings : test::LaunchedApp {
    SettingsWindow* settings = nullptr;
    HalvoraToggle* energy = nullptr;

    LaunchedWithSettings()
    {
        StoredDataNotices::shared().reset();
        if (!launch()) return;
        if (!test::waitUntil([&] { return main() && main()->isVisible(); })) return;
        app->navigation().setSection(ZentrolSection::overview);
        app->windows().openSettings();
        settings = qobject_cast<SettingsWindow*>(app->windows().window(AppWindows::settingsID));
        if (!settings) return;
        settings->select(SettingsWindow::Tab::general);
        // The History section exists from here on, its banner with it.
        app->navigation().setSection(ZentrolSection::timeline);
        QCoreApplication::processEvents();
        app->navigation().setSection(ZentrolSection::overview);
        for (auto* toggle : settings->findChildren<HalvoraToggle*>())
            if (toggle->text() == "Sample less on Low Power Mode") energy = toggle;
    }
    MainWindow* main() const { return mainWindow(); }

    // The change as the user makes it.
    void toggleEnergy() const
    {
        QTest::mouseClick(energy, Qt::LeftButton);
        QCoreApplication::processEvents();
    }

    QStringList said(const QWidget* window, const char* name) const
    {
        const auto* banner = window ? window->findChild<StoredDataBanner*>(QString::fromLatin1(name)) : nullptr;
        return banner && banner->isVisibleTo(banner->window()) ? banner->sentences() : QStringList();
    }
    QStringList inSettings() const { return said(settings, "settingsNotSavedBanner"); }
    QStringList inOverview() const { return said(main(), "storedDataBanner"); }
    // The History section's banner, made when the section was first shown.
    QStringList inHistory() const
    {
        const auto* banner = main() ? main()->findChild<StoredDataBanner*>(QStringLiteral("historyDamageBanner")) : nullptr;
        return banner ? banner->sentences() : QStringList();
    }
};

// A small file system of its own under the home, which the test can fill
// and make read-only: a tmpfs, which only root may mount.
class OwnFileSystem {
public:
    explicit OwnFileSystem(const std::string& at) : at_(at)
    {
        if (::mount("zentrol-test", at.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=8m,mode=0700") == 0)
            mounted_ = true;
        else
            error_ = std::strerror(errno);
    }
    ~OwnFileSystem()
    {
        if (readOnly_) ::umount2(at_.c_str(), MNT_DETACH);
        if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    const std::string& error() const { return error_; }

    // Fills it to the last byte.
    void fill() const
    {
        std::ofstream filler(at_ + "/filler", std::ios::binary | std::ios::app);
        const std::string block(4096, 'z');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
        }
        // The last partial block, a byte at a time.
        std::ofstream tail(at_ + "/filler", std::ios::binary | std::ios::app);
        while (tail.put('z') && tail.flush()) {
        }
    }
    void empty() const { fs::remove(at_ + "/filler"); }
    // A read-only view laid over the file system, as a disk that turned
    // read-only looks to every path: a remount of the file system itself is
    // refused while the app holds a file open for writing (its instance lock).
    bool makeReadOnly(bool readOnly)
    {
        if (readOnly == readOnly_) return true;
        if (!readOnly) {
            if (::umount2(at_.c_str(), MNT_DETACH) != 0) return false;
            readOnly_ = false;
            return true;
        }
        if (::mount(at_.c_str(), at_.c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
        if (::mount(nullptr, at_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) != 0) {
            ::umount2(at_.c_str(), MNT_DETACH);
            return false;
        }
        readOnly_ = true;
        return true;
    }

private:
    std::string at_;
    bool mounted_ = false;
    bool readOnly_ = false;
    std::string error_;
};

size_t historySamples(const std::string& history) { return TimelineCodec::decode(writtenBytes(history)).samples.size(); }

class StoredFileWrites : public ::testing::Test {
protected:
    void SetUp() override { (void)HalvoraThemeStore::shared(); }
};

TEST_F(StoredFileWrites, AChangeThatCantBeWrittenIsSaidOnceAndAgainOnlyAfterOneWasWritten)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs root: the test mounts a small file system of its own to fill";
    test::ScopedZentrolHome home;
    OwnFileSystem disk(home.path());
    if (!disk.mounted()) GTEST_SKIP() << "a tmpfs can't be mounted here: " << disk.error();
    const std::string settingsFile = ZentrolPaths::settingsFile();
    const std::string history = ZentrolPaths::timelineFile();
    {
        PlistSettingsStore used(settingsFile);
        (void)used.setBool(OnboardingWindowHost::defaultsKey, true);
        (void)used.setString("zentrol.units.cpu", "perCore");
    }
    const std::string key(EnergyGuardPolicy::settingsKey);
    const auto stored = [&] { return PlistSettingsStore(settingsFile).exactBool(key); };
    const std::string settingsFolder = ZentrolPaths::folderOf(settingsFile);
    const std::string historyFolder = ZentrolPaths::folderOf(history);
    const auto settingsSentence = [&](const char* why) {
        return QString::fromStdString("Zentrol couldn’t save its settings: the disk that holds “" + settingsFolder +
                                      "” is " + why + ". Your changes apply until Zentrol quits.");
    };
    // The history is appended to within the page it ends in, which a full
    // tmpfs still has room for: its failure comes with the read-only disk.
    const QString historySentence = QString::fromStdString(
        "Zentrol couldn’t save its history: the disk that holds “" + historyFolder +
        "” is read-only. What it records now is kept until Zentrol quits.");

    LaunchedWithSettings launched;
    ASSERT_TRUE(launched.energy) << "the settings window's General pane";
    ZentrolApp& app = *launched.app;
    ASSERT_TRUE(test::waitUntil([&] { return historySamples(history) > 0; }, 60000)) << "history is recorded";

    // The disk fills: the change applies, is said in the settings window and
    // the Overview, and the file stays whole as it was.
    const std::string before = writtenBytes(settingsFile);
    disk.fill();
    launched.toggleEnergy();
    EXPECT_EQ(app.settings().exactBool(key), false) << "the change applies until Zentrol quits";
    EXPECT_TRUE(test::waitUntil([&] { return launched.inSettings() == QStringList{settingsSentence("full")}; }))
        << launched.inSettings().join("|").toStdString();
    EXPECT_TRUE(launched.inOverview().contains(settingsSentence("full")));
    EXPECT_EQ(writtenBytes(settingsFile), before) << "the file stays whole";
    if (std::getenv("ZENTROL_UI_SNAPSHOT_DIR")) {
        test::renderLooks(launched.settings, "settings-not-saved", test::LookChecks{.settleFirst = true, .inAppAppearance = true});
    }

    // A second change that fails is not said again.
    launched.toggleEnergy();
    launched.toggleEnergy();
    QTest::qWait(50);
    EXPECT_EQ(launched.inSettings(), QStringList{settingsSentence("full")});
    EXPECT_EQ(launched.inOverview().count(settingsSentence("full")), 1);

    // Room again: the next change writes every one, and the sentence goes.
    disk.empty();
    launched.toggleEnergy();
    EXPECT_EQ(stored(), true) << "written with what came before";
    EXPECT_EQ(PlistSettingsStore(settingsFile).stringValue("zentrol.units.cpu"), "perCore");
    EXPECT_TRUE(test::waitUntil([&] { return launched.inSettings().isEmpty(); }));
    EXPECT_FALSE(launched.inOverview().contains(settingsSentence("full")));

    // Full again after a write went through: said again.
    disk.fill();
    launched.toggleEnergy();
    EXPECT_TRUE(test::waitUntil([&] { return launched.inSettings() == QStringList{settingsSentence("full")}; }))
        << launched.inSettings().join("|").toStdString();
    disk.empty();
    launched.toggleEnergy();
    EXPECT_TRUE(test::waitUntil([&] { return launched.inSettings().isEmpty(); }));

    // A disk that turned read-only says so, for the settings and the history.
    const std::string sound = writtenBytes(settingsFile);
    ASSERT_TRUE(disk.makeReadOnly(true));
    launched.toggleEnergy();
    EXPECT_TRUE(test::waitUntil([&] { return launched.inSettings() == QStringList{settingsSentence("read-only")}; }))
        << launched.inSettings().join("|").toStdString();
    EXPECT_EQ(writtenBytes(settingsFile), sound);
    EXPECT_TRUE(test::waitUntil([&] { return launched.inHistory().contains(historySentence); }, 60000))
        << launched.inHistory().join("|").toStdString();
    EXPECT_TRUE(launched.inOverview().contains(historySentence));
    const size_t recorded = TimelineCodec::decode(writtenBytes(history)).samples.size();

    // Writable again: what was recorded meanwhile reaches the file.
    ASSERT_TRUE(disk.makeReadOnly(false));
    launched.toggleEnergy();
    EXPECT_TRUE(test::waitUntil([&] { return launched.inSettings().isEmpty(); }));
    EXPECT_TRUE(test::waitUntil([&] { return !launched.inHistory().contains(historySentence); }, 60000))
        << "the history is written again";
    EXPECT_GT(historySamples(history), recorded + 1) << "with what was recorded while it could not be";
}

// Started at login, only the tray runs while the history is recorded: a disk
// that turns read-only is told in one notification, not again while it
// lasts, and again once a write went through in between.
TEST_F(StoredFileWrites, WithOnlyTheTrayAHistoryThatCantBeWrittenIsOneNotificationUntilOneWasWritten)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs root: the test mounts a small file system of its own";
    if (QStandardPaths::findExecutable("dbus-daemon").isEmpty()) GTEST_SKIP() << "no dbus-daemon";
    test::ScopedZentrolHome home;
    OwnFileSystem disk(home.path());
    if (!disk.mounted()) GTEST_SKIP() << "a tmpfs can't be mounted here: " << disk.error();
    test::NotificationDesktop desktop(QStringLiteral("history-not-saved-notifications"));
    ASSERT_TRUE(desktop.serving);
    const test::NotificationServiceStandIn& server = desktop.server;
    const std::string history = ZentrolPaths::timelineFile();
    {
        PlistSettingsStore used(ZentrolPaths::settingsFile());
        (void)used.setBool(OnboardingWindowHost::defaultsKey, true);
    }
    const QString sentence = QString::fromStdString("Zentrol couldn’t save its history: the disk that holds “" +
                                                    ZentrolPaths::folderOf(history) +
                                                    "” is read-only. What it records now is kept until Zentrol quits.");
    const auto told = [&] {
        return std::count_if(server.sent.begin(), server.sent.end(), [&](const auto& s) { return s.body == sentence; });
    };

    StoredDataNotices::shared().reset();
    AppInstance instance;
    ASSERT_TRUE(instance.listen());
    {
        ZentrolApp::Options options{{}, {}, true};
        options.notificationBus = desktop.bus.address().toStdString();
        ZentrolApp app(options);
        app.launch(instance);
        ASSERT_TRUE(test::waitUntil([&] { return historySamples(history) > 0; }, 60000)) << "history is recorded";

        ASSERT_TRUE(disk.makeReadOnly(true));
        EXPECT_TRUE(test::waitUntil([&] { return told() == 1; }, 60000)) << sentence.toStdString();
        if (const auto at = std::find_if(server.sent.begin(), server.sent.end(),
                                         [&](const auto& s) { return s.body == sentence; });
            at != server.sent.end()) {
            EXPECT_EQ(at->summary, "Zentrol couldn’t save some of its data");
        }
        // Later records fail too, and say nothing more.
        const size_t before = TimelineCodec::decode(writtenBytes(history)).samples.size();
        // The recorder's own count: the file no longer grows.
        const auto inMemory = [&] {
            std::optional<size_t> held;
            QObject context;
            app.timeline().historyRecorder()->query([](TimelineStore& store) { return store.samples().size(); },
                                                    &context, [&](size_t count) { held = count; });
            test::waitUntil([&] { return held.has_value(); });
            return held.value_or(0);
        };
        const size_t atFailure = inMemory();
        EXPECT_TRUE(test::waitUntil([&] { return inMemory() >= atFailure + 2; }, 60000))
            << "two more records kept in memory";
        EXPECT_EQ(told(), 1) << "said once while it lasts";

        ASSERT_TRUE(disk.makeReadOnly(false));
        EXPECT_TRUE(test::waitUntil([&] { return historySamples(history) > before + 1; }, 60000))
            << "written again, with what was recorded meanwhile";
        ASSERT_TRUE(disk.makeReadOnly(true));
        EXPECT_TRUE(test::waitUntil([&] { return told() == 2; }, 60000)) << "said again after a write went through";
        ASSERT_TRUE(disk.makeReadOnly(false));
    }
}

// A desktop entry set aside on a disk too full for a new one: the Overview
// still says where the bytes went, so the user can find them.
TEST_F(StoredFileWrites, ADesktopEntrySetAsideOnAFullDiskIsStillSaidWithWhereItWasKept)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs root: the test mounts a small file system of its own to fill";
    test::ScopedZentrolHome home;
    OwnFileSystem disk(home.path());
    if (!disk.mounted()) GTEST_SKIP() << "a tmpfs can't be mounted here: " << disk.error();
    {
        PlistSettingsStore used(ZentrolPaths::settingsFile());
        (void)used.setBool(OnboardingWindowHost::defaultsKey, true);
    }
    const std::string entry = ZentrolPaths::dataHome() + "/applications/com.halvora.zentrol.desktop";
    fs::create_directories(ZentrolPaths::folderOf(entry));
    ASSERT_EQ(::mkfifo(entry.c_str(), 0600), 0);
    const QString sentence = QString::fromStdString(
        "Zentrol couldn’t read its desktop entry and is writing no new one. It was kept as “" + entry + ".unreadable”.");

    StoredDataNotices::shared().reset();
    test::LaunchedApp launched;
    ASSERT_TRUE(launched.instance.listen());
    disk.fill();
    launched.app = std::make_unique<ZentrolApp>(ZentrolApp::Options{{}, {}, false});
    launched.app->launch(launched.instance);
    ASSERT_TRUE(test::waitUntil([&] { return launched.mainWindow() && launched.mainWindow()->isVisible(); }));
    launched.app->navigation().setSection(ZentrolSection::overview);
    const auto inOverview = [&] {
        const auto* banner = launched.mainWindow()->findChild<StoredDataBanner*>(QStringLiteral("storedDataBanner"));
        return banner && banner->isVisibleTo(banner->window()) ? banner->sentences() : QStringList();
    };
    EXPECT_TRUE(test::waitUntil([&] { return inOverview().contains(sentence); }))
        << sentence.toStdString() << "\nsaid: " << inOverview().join(" | ").toStdString();
    EXPECT_TRUE(fs::is_fifo(entry + ".unreadable")) << "the pipe was kept aside";
    EXPECT_FALSE(fs::exists(fs::symlink_status(entry))) << "nothing written in its place";
    // The settings it wrote at launch failed too: that notice comes queued,
    // and must not reach the next test.
    const auto settingsNotSaved = [] {
        const auto posted = StoredDataNotices::shared().posted();
        return std::any_of(posted.begin(), posted.end(), [](const auto& notice) {
            return notice.subject == QLatin1String(StoredDataNotices::settingsNotSaved);
        });
    };
    EXPECT_TRUE(test::waitUntil(settingsNotSaved)) << "the settings written at launch were not saved either";
    launched.app.reset();
    disk.empty();
    QCoreApplication::processEvents();
    StoredDataNotices::shared().reset();
}

// A pipe where the instance lock goes, on a disk that turned read-only so
// it can't be moved aside: the launch says what stands there, not a reason
// that belongs to another call.
TEST_F(StoredFileWrites, AnInstanceLockThatCantBeMovedAsideIsSaidForWhatItIs)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs root: the test mounts a small file system of its own";
    test::ScopedZentrolHome home;
    OwnFileSystem disk(home.path());
    if (!disk.mounted()) GTEST_SKIP() << "a tmpfs can't be mounted here: " << disk.error();
    const std::string lockFile = InstanceLock::path();
    fs::create_directories(ZentrolPaths::folderOf(lockFile));
    ASSERT_EQ(::mkfifo(lockFile.c_str(), 0600), 0);
    ASSERT_TRUE(disk.makeReadOnly(true));
    {
        InstanceLock lock;
        const auto taken = lock.take();
        ASSERT_FALSE(taken.hasValue());
        EXPECT_EQ(taken.error(), "The instance lock “" + lockFile + "” isn’t a file, and it couldn’t be moved aside. Remove “" +
                                     lockFile + "” (it holds nothing you need) or check that you can write in “" +
                                     ZentrolPaths::folderOf(lockFile) + "”, then open Zentrol again.");
        EXPECT_TRUE(fs::is_fifo(lockFile));
    }
    ASSERT_TRUE(disk.makeReadOnly(false));
}

// The settings file replaced under the running app (random bytes, a pipe),
// then a setting changed with a click: what stood there is kept and said,
// as a launch says it, in the settings window and above the Overview, and
// the new file holds every setting the app held, not only the one changed.
// In a run as the normal user: which instance lock case.
constexpr const char* lockCaseVariable = "ZENTROL_LOCK_CASE";
constexpr uid_t nobodyUID = 65534;

// A home root made for the user nobody, with its data folder.
struct HomeForNobody {
    test::TempDir home;
    std::string lockFile = home.file("data/Zentrol/instance.lock");

    HomeForNobody()
    {
        fs::create_directories(ZentrolPaths::folderOf(lockFile));
        for (const std::string& folder : {home.path(), home.file("data"), home.file("data/Zentrol")})
            (void)::chown(folder.c_str(), nobodyUID, nobodyUID);
    }
    // The current test run again as nobody on this home, for `caseName`.
    ToolResult runAsNobody(const std::string& caseName) const
    {
        return test::runCurrentTestAs("nobody", {std::string(lockCaseVariable) + "=" + caseName,
                                                 "ZENTROL_HOME=" + home.path(), "HOME=" + home.path(),
                                                 "QT_QPA_PLATFORM=offscreen", "PATH=/usr/bin:/bin"});
    }
};

// An instance lock the user can't open, in the user's own data folder: it
// is set aside like any other damage, a lock of the user's own is taken and
// the launch goes on to the window.
TEST_F(StoredFileWrites, AnInstanceLockTheUserCantOpenIsSetAsideAndTheLaunchGoesOn)
{
    struct Case {
        const char* name;
        uid_t owner;
        mode_t mode;
    };
    const std::vector<Case> cases{
        {"the user's own, mode 000", nobodyUID, 0},
        {"root's, mode 600", 0, 0600},
        {"root's, mode 644", 0, 0644},
    };
    if (std::getenv(lockCaseVariable)) {
        // As the user: the app launched as the user launches it.
        const std::string lockFile = InstanceLock::path();
        StoredDataNotices::shared().reset();
        test::LaunchedApp launched;
        ASSERT_TRUE(launched.launch()) << launched.instance.errorString().toStdString();
        EXPECT_TRUE(test::waitUntil([&] { return launched.mainWindow() && launched.mainWindow()->isVisible(); }));
        struct stat info{};
        ASSERT_EQ(::lstat(lockFile.c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(info.st_uid, ::getuid()) << "a lock of the user's own";
        EXPECT_FALSE(InstanceLock().take().valueOr(true)) << "and this launch holds it";
        return;
    }
    if (::geteuid() != 0) GTEST_SKIP() << "needs root: the test gives the lock to root and runs the app as nobody";
    if (::access(test::runuserProgram, X_OK) != 0) GTEST_SKIP() << "needs runuser to run the app as nobody";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HomeForNobody nobody;
        test::writeFile(nobody.lockFile, "");
        ASSERT_EQ(::chown(nobody.lockFile.c_str(), c.owner, c.owner), 0);
        ASSERT_EQ(::chmod(nobody.lockFile.c_str(), c.mode), 0);
        const ToolResult result = nobody.runAsNobody(c.name);
        EXPECT_EQ(result.exitCode, 0) << "as nobody:\n" << result.standardOutput << result.standardError;
        struct stat kept{};
        ASSERT_EQ(::lstat((nobody.lockFile + ".unreadable").c_str(), &kept), 0) << "what stood there was set aside";
        EXPECT_EQ(kept.st_uid, c.owner);
        EXPECT_EQ(kept.st_mode & 07777, c.mode) << "as it was";
    }
}

// A lock another live program holds is no damage, however it can be opened:
// it stays where it is, and the launch says who holds it.
TEST_F(StoredFileWrites, AnInstanceLockALiveProgramHoldsIsNeverSetAside)
{
    if (std::getenv(lockCaseVariable)) {
        InstanceLock lock;
        const auto taken = lock.take();
        ASSERT_FALSE(taken.hasValue()) << "the lock was taken while another program holds it";
        EXPECT_EQ(taken.error(), "The instance lock “" + InstanceLock::path() +
                                     "” can’t be opened: Permission denied, and another program holds it. Quit that "
                                     "program, then open Zentrol again.");
        EXPECT_FALSE(AppInstance().listen()) << "no second app";
        return;
    }
    if (::geteuid() != 0) GTEST_SKIP() << "needs root: the test holds a lock the app's user can't open";
    if (::access(test::runuserProgram, X_OK) != 0) GTEST_SKIP() << "needs runuser to run the app as nobody";
    const HomeForNobody nobody;
    test::writeFile(nobody.lockFile, "");
    ASSERT_EQ(::chown(nobody.lockFile.c_str(), nobodyUID, nobodyUID), 0);
    // Held as a running app holds it, then made unreadable under it.
    const int held = ::open(nobody.lockFile.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    struct flock range{};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(held, F_OFD_SETLK, &range), 0);
    ASSERT_EQ(::chmod(nobody.lockFile.c_str(), 0), 0);
    const ToolResult result = nobody.runAsNobody("held");
    ::close(held);
    EXPECT_EQ(result.exitCode, 0) << "as nobody:\n" << result.standardOutput << result.standardError;
    EXPECT_FALSE(fs::exists(nobody.lockFile + ".unreadable")) << "the held lock was set aside";
    EXPECT_TRUE(fs::is_regular_file(nobody.lockFile));
}

// A launch that ends because its lock can't be used is said where its user
// looks: started at login, in a notification of the desktop's service;
// opened by the user, or at login with no service to tell, in the kit's
// alert, which names the file and what to do.
TEST_F(StoredFileWrites, ALaunchThatCantTakeItsLockSaysSoInANotificationOrAnAlert)
{
    if (QStandardPaths::findExecutable("dbus-daemon").isEmpty()) GTEST_SKIP() << "needs dbus-daemon for a private bus";
    const QString sentence = QStringLiteral(
        "The instance lock “/home/robin/.local/share/Zentrol/instance.lock” isn’t a file, and it couldn’t be moved aside. "
        "Remove “/home/robin/.local/share/Zentrol/instance.lock” (it holds nothing you need) or check that you can "
        "write in “/home/robin/.local/share/Zentrol”, then open Zentrol again.");
    test::NotificationDesktop desktop(QStringLiteral("launch-refusal-notifications"));
    ASSERT_TRUE(desktop.serving);
    const QDBusConnection bus = QDBusConnection::connectToBus(desktop.bus.address(), QStringLiteral("launch-refusal"));
    // An alert in the notification's place is a failure, and is closed so the test goes on.
    bool alertInstead = false;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            alertInstead = true;
            modal->close();
        }
    });
    closer.start(50);
    LaunchRefusal::say(sentence, true, bus, true);
    closer.stop();
    EXPECT_FALSE(alertInstead) << "an alert where the notification goes";
    ASSERT_EQ(desktop.server.sent.size(), 1u) << "one notification, sent before the launch ends";
    EXPECT_EQ(desktop.server.sent[0].summary, "Zentrol can’t open");
    EXPECT_EQ(desktop.server.sent[0].body, sentence);

    struct Case {
        const char* name;
        bool atLogin;
        QDBusConnection bus;
    };
    const Case cases[] = {
        {"opened by the user", false, bus},
        {"at login, with no notification service", true, QDBusConnection(QStringLiteral("not-connected"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool shown = false;
        QTimer::singleShot(0, [&] {
            ConfirmationAlert* alert = test::openAlert();
            if (!alert) return;
            EXPECT_EQ(alert->title(), "Zentrol can’t open");
            EXPECT_EQ(alert->message(), sentence);
            shown = test::clickAlertButton(alert, QStringLiteral("OK"));
        });
        LaunchRefusal::say(sentence, c.atLogin, c.bus, true);
        EXPECT_TRUE(shown) << "answered in the alert";
    }
    EXPECT_EQ(desktop.server.sent.size(), 1u);
    QDBusConnection::disconnectFromBus(QStringLiteral("launch-refusal"));

    const auto alert = LaunchRefusal::alert(sentence);
    test::renderLooks(alert.get(), "launch-refusal-alert", test::LookChecks{.settleFirst = true, .labelsFit = true});
}

TEST_F(StoredFileWrites, ASettingsFileReplacedUnderTheRunningAppCostsNoneOfItsSettings)
{
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> replace;
        bool pipe = false;
    };
    const std::vector<Case> cases{
        {"random bytes", [](const std::string& p) { test::writeFile(p, std::string("\x8f\x01\xfe\x00plist?\x13\x99", 12)); }},
        {"a pipe", [](const std::string& p) {
             fs::remove(p);
             ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
         }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScopedZentrolHome home;
        const std::string settingsFile = ZentrolPaths::settingsFile();
        const std::string keptAs = settingsFile + ".unreadable";
        {
            PlistSettingsStore used(settingsFile);
            (void)used.setBool(OnboardingWindowHost::defaultsKey, true);
            (void)used.setDouble(SettingsKeys::samplingInterval, 5);
            (void)used.setString(std::string(SettingsKeys::unitsCPU), "perCore");
            (void)used.setData(std::string(SettingsKeys::alertRules), *AlertRuleSet::migrated(true, 80, 30).jsonData());
        }
        std::optional<test::PipeWaitWatch> pipeWatch;
        if (c.pipe) pipeWatch.emplace(std::vector<std::string>{settingsFile, keptAs});
        const std::string key(EnergyGuardPolicy::settingsKey);
        LaunchedWithSettings launched;
        ASSERT_TRUE(launched.energy) << "the settings window's General pane";
        SettingsStore& held = launched.app->settings();
        // What the app holds once it has launched, its own keys with the user's.
        std::map<std::string, PlistValue> before;
        for (const std::string& each : held.storedKeys()) before.emplace(each, *held.object(each));
        ASSERT_GE(before.size(), 4u);
        const bool energyBefore = held.exactBool(key).value_or(true);

        c.replace(settingsFile);
        launched.toggleEnergy();
        EXPECT_EQ(held.exactBool(key), !energyBefore);
        const QString sentence = QString::fromStdString(
            "Zentrol couldn’t read its settings file and is using the settings it had. It was kept as “" + keptAs + "”.");
        EXPECT_TRUE(test::waitUntil([&] { return launched.inSettings().contains(sentence); }))
            << "in the settings window: " << launched.inSettings().join("|").toStdString();
        EXPECT_TRUE(launched.inOverview().contains(sentence)) << launched.inOverview().join("|").toStdString();
        if (std::getenv("ZENTROL_UI_SNAPSHOT_DIR") && !c.pipe)
            test::renderLooks(launched.settings, "settings-file-replaced",
                              test::LookChecks{.settleFirst = true, .inAppAppearance = true});
        if (c.pipe) {
            EXPECT_TRUE(fs::is_fifo(keptAs)) << "the pipe is kept";
        } else {
            EXPECT_EQ(writtenBytes(keptAs), std::string("\x8f\x01\xfe\x00plist?\x13\x99", 12)) << "its bytes are kept";
        }
        const PlistSettingsStore written(settingsFile);
        EXPECT_FALSE(written.isUnreadable());
        for (const auto& [each, value] : before) {
            if (each == key) continue;
            EXPECT_EQ(written.object(each), value) << each << " survives";
        }
        EXPECT_EQ(written.exactBool(key), !energyBefore) << "with the change";
        EXPECT_EQ(written.exactBool(OnboardingWindowHost::defaultsKey), true);
        EXPECT_EQ(written.exactNumber(SettingsKeys::samplingInterval), 5.0);
        EXPECT_TRUE(written.dataValue(SettingsKeys::alertRules)) << "the alert rules";
        if (pipeWatch) {
            EXPECT_FALSE(pipeWatch->someoneWaited()) << "the app waited on the pipe";
        }
    }
}

// The app's login item damaged (random bytes): Settings › General says so
// beside the switch, and turning it on with a click keeps those bytes beside
// a new entry.
TEST_F(StoredFileWrites, ADamagedLoginItemIsSaidInGeneralAndKeptWhenTurnedOn)
{
    test::ScopedZentrolHome home;
    {
        PlistSettingsStore used(ZentrolPaths::settingsFile());
        (void)used.setBool(OnboardingWindowHost::defaultsKey, true);
    }
    const std::string entry = ZentrolPaths::configHome() + "/autostart/com.halvora.zentrol.desktop";
    fs::create_directories(ZentrolPaths::folderOf(entry));
    const std::string damaged("\x91\x03[Desktop\x00\xfe", 11);
    test::writeFile(entry, damaged);
    LaunchedWithSettings launched;
    ASSERT_TRUE(launched.settings) << "the settings window";
    auto* general = launched.settings->findChild<GeneralSettingsView*>();
    ASSERT_TRUE(general) << "its General pane";
    ASSERT_TRUE(general->loginDamageText());
    EXPECT_TRUE(general->loginDamageText()->isVisibleTo(general));
    EXPECT_EQ(general->loginDamageText()->text().toStdString(),
              "Zentrol couldn’t read its login item “" + entry + "” and is showing Launch at login as off. It was left "
              "as it is. Turning it on sets that file aside and adds a new one.");
    ASSERT_TRUE(general->loginToggle());
    EXPECT_FALSE(general->loginToggle()->isChecked());
    QTest::mouseClick(general->loginToggle(), Qt::LeftButton);
    EXPECT_TRUE(general->loginToggle()->isChecked());
    EXPECT_EQ(writtenBytes(entry + ".unreadable"), damaged) << "its bytes are kept";
    EXPECT_NE(writtenBytes(entry).find("[Desktop Entry]"), std::string::npos) << "a new entry";
    EXPECT_EQ(general->loginDamageText()->text().toStdString(),
              "Zentrol couldn’t read its login item and is starting at login with a new one. It was kept as “" + entry +
                  ".unreadable”.");
}

// The history and the alert log damaged before the launch, which the app
// sets aside: Settings › History › Clear History… names those copies in its
// question, and Clear History and Alert Log deletes them with the files.
TEST_F(StoredFileWrites, ClearingTheHistoryAndAlertLogDeletesTheCopiesTheAppSetAside)
{
    test::ScopedZentrolHome home;
    {
        PlistSettingsStore used(ZentrolPaths::settingsFile());
        (void)used.setBool(OnboardingWindowHost::defaultsKey, true);
    }
    const std::string history = ZentrolPaths::timelineFile();
    const std::string alerts = ZentrolPaths::supportFile("alerts.jsonl");
    fs::create_directories(ZentrolPaths::folderOf(history));
    test::writeFile(history, "this is not what Zentrol wrote\n");
    test::writeFile(alerts, "{not an alert\n");
    LaunchedWithSettings launched;
    ASSERT_TRUE(launched.settings) << "the settings window";
    ASSERT_TRUE(test::waitUntil([&] { return fs::exists(history + ".unreadable") && fs::exists(alerts + ".unreadable"); },
                                60000))
        << "the app set both aside";
    launched.settings->select(SettingsWindow::Tab::history);
    auto* pane = launched.settings->findChild<HistorySettingsView*>();
    ASSERT_TRUE(pane) << "the History pane";
    HalvoraButton* clear = nullptr;
    for (HalvoraButton* button : pane->findChildren<HalvoraButton*>())
        if (button->text() == QStringLiteral("Clear History\u2026")) clear = button;
    ASSERT_TRUE(clear);
    QString asked;
    bool answered = false;
    QTimer::singleShot(0, [&] {
        ConfirmationAlert* alert = test::openAlert();
        if (!alert) return;
        asked = alert->message();
        answered = test::clickAlertButton(alert, QStringLiteral("Clear History and Alert Log"));
        if (!answered) alert->reject();
    });
    QTest::mouseClick(clear, Qt::LeftButton);
    ASSERT_TRUE(answered) << "the question offers to clear the alert log too";
    EXPECT_TRUE(asked.contains(QStringLiteral("“timeline.zntl.unreadable”, “alerts.jsonl.unreadable”")))
        << asked.toStdString();
    EXPECT_TRUE(test::waitUntil([&] {
        return !fs::exists(fs::symlink_status(history + ".unreadable")) && !fs::exists(fs::symlink_status(alerts + ".unreadable"));
    })) << "the copies go with the files";
}

// In a run as the normal user: which case, and the file the link leads to.
constexpr const char* linkCaseVariable = "ZENTROL_LINK_CASE";
constexpr const char* linkTargetVariable = "ZENTROL_LINK_TARGET";

// The user's own link in the config folder to a file the user can't write
// (root's, mode 644 or 666): the change applies until Zentrol quits and is
// said as a write that failed, and the link and its target stay. The app
// runs as the user nobody, in a home root made for it.
TEST_F(StoredFileWrites, ASettingsLinkToAFileTheUserCantWriteReplacesNothing)
{
    struct Case {
        const char* name;
        mode_t mode;
        bool folderIsTheUsers;  // the user may write in the folder that holds the file
    };
    const std::vector<Case> cases{
        {"root's file, mode 644, in root's folder", 0644, false},
        {"root's file, mode 666, in root's folder", 0666, false},
        {"root's file, mode 644, in a folder of the user's", 0644, true},
    };
    const std::string key(EnergyGuardPolicy::settingsKey);
    const auto sentence = [](const Case& c, const std::string& target) {
        const std::string why = c.folderIsTheUsers ? "to “" + target + "”" : "in “" + ZentrolPaths::folderOf(target) + "”";
        return QString::fromStdString("Zentrol couldn’t save its settings: you don’t have permission to write " + why +
                                      ". Your changes apply until Zentrol quits.");
    };
    if (const char* only = std::getenv(linkCaseVariable)) {
        // As the user: the app on the home root made, changed with a click.
        const auto c = std::find_if(cases.begin(), cases.end(), [&](const Case& each) { return each.name == std::string_view(only); });
        ASSERT_NE(c, cases.end()) << only;
        const std::string target = std::getenv(linkTargetVariable);
        LaunchedWithSettings launched;
        ASSERT_TRUE(launched.energy) << "the settings window's General pane";
        EXPECT_EQ(launched.app->settings().stringValue("zentrol.units.cpu"), "perCore") << "read through the link";
        const bool before = launched.app->settings().exactBool(key).value_or(true);
        launched.toggleEnergy();
        EXPECT_EQ(launched.app->settings().exactBool(key), !before) << "the change applies until Zentrol quits";
        EXPECT_TRUE(test::waitUntil([&] { return launched.inSettings().contains(sentence(*c, target)); }))
            << sentence(*c, target).toStdString() << "\nsaid: " << launched.inSettings().join("|").toStdString();
        EXPECT_TRUE(fs::is_symlink(ZentrolPaths::settingsFile())) << "the link stays";
        return;
    }
    if (::geteuid() != 0) GTEST_SKIP() << "needs root: the test gives the settings file to root and runs the app as nobody";
    if (::access(test::runuserProgram, X_OK) != 0) GTEST_SKIP() << "needs runuser to run the app as nobody";
    constexpr uid_t nobody = 65534;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir home, shared;
        ASSERT_EQ(::chown(home.path().c_str(), nobody, nobody), 0);
        ASSERT_EQ(::chmod(shared.path().c_str(), 0755), 0);
        const std::string configFolder = home.file("config/Zentrol");
        fs::create_directories(configFolder);
        for (const std::string& folder : {home.file("config"), configFolder})
            ASSERT_EQ(::chown(folder.c_str(), nobody, nobody), 0);
        const std::string folder = shared.file("settings");
        fs::create_directories(folder);
        if (c.folderIsTheUsers) {
            ASSERT_EQ(::chown(folder.c_str(), nobody, nobody), 0);
        }
        const std::string target = folder + "/zentrol.plist";
        {
            PlistSettingsStore made(target);
            (void)made.setBool(OnboardingWindowHost::defaultsKey, true);
            (void)made.setString("zentrol.units.cpu", "perCore");
        }
        fs::remove(folder + "/.zentrol.plist.lock");
        ASSERT_EQ(::chmod(target.c_str(), c.mode), 0);
        const std::string before = writtenBytes(target);
        const std::string link = configFolder + "/com.halvora.zentrol.plist";
        fs::create_symlink(target, link);
        ASSERT_EQ(::lchown(link.c_str(), nobody, nobody), 0) << "the user's own link";

        const ToolResult result = test::runCurrentTestAs(
            "nobody", {std::string(linkCaseVariable) + "=" + c.name, std::string(linkTargetVariable) + "=" + target,
                       "ZENTROL_HOME=" + home.path(), "HOME=" + home.path(), "QT_QPA_PLATFORM=offscreen",
                       "PATH=/usr/bin:/bin"});
        EXPECT_EQ(result.exitCode, 0) << "as nobody:\n" << result.standardOutput << result.standardError;
        std::error_code error;
        EXPECT_TRUE(fs::is_symlink(link, error)) << "the link stays";
        EXPECT_EQ(fs::read_symlink(link, error), target);
        EXPECT_EQ(writtenBytes(target), before) << "its target holds what it held";
        struct stat st{};
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 0u);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        for (const auto& entry : fs::directory_iterator(configFolder))
            EXPECT_TRUE(entry.path().filename() == "com.halvora.zentrol.plist" ||
                        entry.path().filename() == ".com.halvora.zentrol.plist.lock")
                << "nothing else beside the link: " << entry.path();
        for (const auto& entry : fs::directory_iterator(folder))
            EXPECT_EQ(entry.path().filename(), "zentrol.plist") << "nothing beside its target";
    }
}

TEST_F(StoredFileWrites, ASettingsFileThatIsTheUsersOwnLinkStaysALinkWhoseTargetTakesTheChange)
{
    test::ScopedZentrolHome home;
    const std::string settingsFile = ZentrolPaths::settingsFile();
    const std::string kept = home.path() + "/dotfiles/zentrol/settings.plist";
    ASSERT_TRUE(AtomicFile::createDirectories(ZentrolPaths::folderOf(kept), 0755));
    {
        PlistSettingsStore used(kept);
        (void)used.setBool(OnboardingWindowHost::defaultsKey, true);
        (void)used.setString("zentrol.units.cpu", "perCore");
    }
    ::chmod(kept.c_str(), 0644);
    fs::remove(ZentrolPaths::folderOf(kept) + "/.settings.plist.lock");  // this test's own writes
    ASSERT_TRUE(AtomicFile::createDirectories(ZentrolPaths::folderOf(settingsFile), 0700));
    fs::create_symlink(kept, settingsFile);
    const std::string key(EnergyGuardPolicy::settingsKey);
    {
        LaunchedWithSettings launched;
        ASSERT_TRUE(launched.energy);
        launched.toggleEnergy();
        EXPECT_EQ(launched.app->settings().exactBool(key), false);
        EXPECT_TRUE(launched.inSettings().isEmpty()) << launched.inSettings().join("|").toStdString();
    }
    std::error_code error;
    EXPECT_TRUE(fs::is_symlink(settingsFile, error)) << "the link stays";
    EXPECT_EQ(fs::read_symlink(settingsFile, error), kept);
    const PlistSettingsStore target(kept);
    EXPECT_EQ(target.exactBool(key), false) << "its target holds the change";
    EXPECT_EQ(target.stringValue("zentrol.units.cpu"), "perCore") << "and what it held";
    EXPECT_EQ(AtomicFile::modeOf(kept), 0644) << "with the mode the user gave it";
    for (const auto& entry : fs::directory_iterator(ZentrolPaths::folderOf(kept)))
        EXPECT_EQ(entry.path().filename(), "settings.plist") << "no temporary file left beside it";
}

}  // namespace
}  // namespace zentrol::storedwrites
