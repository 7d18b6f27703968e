// The whole application object in this process with a home the app wrote,
// one stored file or value damaged in turn (garbage, half a file, binary
// bytes, a folder, a link to nothing, a pipe or a huge sparse file in its
// place): the damaged bytes stay under the home, the app says so in one
// sentence where the user meets it, the other files keep what they held, the
// caches it can rebuild are made again beside what was kept, and the app
// works on. A case whose app waits on a pipe fails after a while rather than
// hanging; a huge file's case runs in a child of this program held to a
// memory bound, so an app that reads it whole fails rather than takes the
// machine. Set ZENTROL_UI_SNAPSHOT_DIR to keep
// the images of the Overview's banner.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusConnection>
#include <QStandardPaths>
#include <QThreadPool>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>

#include <nlohmann/json.hpp>

#include "Zentrol/Alerts/AlertLogStore.h"
#include "Zentrol/Alerts/AlertNotifier.h"
#include "Zentrol/App/AppInstance.h"
#include "Zentrol/App/ZentrolApp.h"
#include "Zentrol/App/ZentrolOnboarding.h"
#include "Zentrol/Live/AppWindows.h"
#include "Zentrol/Live/StoredDataNotices.h"
#include "Zentrol/Live/ZentrolNavigation.h"
#include "Zentrol/MainWindow/MainWindow.h"
#include "Zentrol/TrafficEngine/CertificateAuthority.h"
#include "Zentrol/TrafficEngine/SystemProxyController.h"
#include "Zentrol/TrafficEngine/SystemProxyLaunchRecovery.h"
#include "Zentrol/TrafficEngine/TrafficInspectorStore.h"
#include "Zentrol/Views/StoredDataBanner.h"
#include "core/alerts/AlertFiring.h"
#include "core/alerts/AlertLog.h"
#include "core/alerts/AlertRuleSet.h"
#include "Zentrol/Live/ProcessMonitor.h"
#include "core/common/AtomicFile.h"
#include "core/common/Clock.h"
#include "core/common/SettingsKeys.h"
#include "core/common/ZentrolPaths.h"
#include "core/history/TimelineCodec.h"
#include "core/traffic/SystemProxyJournal.h"
#include "core/widget/WidgetPlacementFile.h"
#include "core/widget/WidgetSnapshotFile.h"
#include "halvora/HalvoraThemeStore.h"
#include "platform/linux/LinuxToolRunner.h"
#include "platform/linux/DesktopEntryRegistration.h"
#include "platform/linux/PlistSettingsStore.h"
#include "platform/linux/ProcessStartTime.h"
#include "tests/support/DamagedFiles.h"
#include "tests/support/HugeFiles.h"
#include "tests/support/TableToolRunner.h"
#include "tests/support/ReachableCopies.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/PrivateBus.h"
#include "tests/ui/UiTestSupport.h"

namespace zentrol {
namespace {

// The bytes of a file; empty when it can't be read or is no file (never
// waiting on a pipe).
std::string bytesOf(const std::string& path)
{
    const auto read = AtomicFile::readStored(path, 512u << 20);
    return read ? read->bytes : std::string();
}

using test::binaryBytes;

AlertLogEntry loggedAlert(Date date, const std::string& app)
{
    AlertFiring firing;
    firing.kind = AlertKind::cpu;
    firing.pid = 4242;
    firing.name = app;
    firing.app = app;
    firing.value = 180;
    firing.sustainedSeconds = 300;
    return AlertLogEntry::fromFiring(firing, date);
}

// A home as the app leaves it: settings from earlier use, an hour of
// history, two logged alerts.
struct WrittenHome {
    std::string settings = ZentrolPaths::settingsFile();
    std::string history = ZentrolPaths::timelineFile();
    std::string alerts = AlertLogStore::defaultPath();
    // The caches it makes again: its desktop entry and this boot's start.
    std::string desktopEntry = DesktopEntryRegistration::entryPath(ZentrolPaths::dataHome());
    std::string bootTime = ZentrolPaths::bootTimeFile();
    std::string historyBytes, alertBytes, entryBytes, bootTimeBytes;

    WrittenHome()
    {
        {
            PlistSettingsStore store(settings);
            (void)store.setBool(OnboardingWindowHost::defaultsKey, true);
            (void)store.setString("zentrol.units.cpu", "perCore");
            (void)store.setData(std::string(SettingsKeys::alertRules), *AlertRuleSet::migrated(true, 80, 30).jsonData());
        }
        std::filesystem::create_directories(ZentrolPaths::applicationSupport());
        historyBytes = std::string(TimelineCodec::magic);
        const Date now = SystemClock::shared().now();
        for (int minute = 60; minute > 0; --minute)
            TimelineCodec::appendSample(historyBytes,
                                        TimelineSample(now.addingTimeInterval(-60.0 * minute), 60, 0.25f, std::nullopt,
                                                       0.5f, 1, 0, std::nullopt, 10, 10, 10, 10, std::nullopt));
        test::writeFile(history, historyBytes);
        alertBytes = *AlertLog::encodeLine(loggedAlert(now.addingTimeInterval(-3600), "Mail")) +
                     *AlertLog::encodeLine(loggedAlert(now.addingTimeInterval(-1800), "Safari"));
        test::writeFile(alerts, alertBytes);
        ::chmod(alerts.c_str(), 0600);
        entryBytes = DesktopEntryRegistration::entryText(QCoreApplication::applicationFilePath().toStdString());
        test::writeFile(desktopEntry, entryBytes);
        ProcessStartTime written;
        written.keepBootTimeIn(bootTime);
        (void)written.bootTime();
        bootTimeBytes = bytesOf(bootTime);
    }
};

// The app keeps its boot time where main() says, for as long as it runs.
struct BootTimeKept {
    BootTimeKept() { ProcessStartTime::shared().keepBootTimeIn(ZentrolPaths::bootTimeFile()); }
    ~BootTimeKept() { ProcessStartTime::shared().keepBootTimeIn({}); }
};

struct Damage {
    const char* name;
    std::function<void(const std::string& path)> apply;
    bool folder = false;
    bool partly = false;        // leaves a readable part of an appended file
    bool link = false;          // a link to nothing in the file's place
    bool settingsOnly = false;  // a valid settings file past what the reader reads
    bool unreadableByOwner = false;  // no permission: only the superuser reads it anyway
    bool pipe = false;               // a named pipe, which no writer ever feeds
    bool huge = false;               // tens of gigabytes, run in a child with its memory bound
};

bool isPipe(const std::string& path)
{
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

// The path a link in a file's place points to.
constexpr const char* movedAway = "/nowhere/zentrol-moved-away";

// A valid settings file four times the size the settings reader reads.
void makeHuge(const std::string& path)
{
    const auto parsed = PlistValue::parse(bytesOf(path));
    ASSERT_TRUE(parsed && parsed->asDictionary());
    auto values = *parsed->asDictionary();
    values.insert_or_assign("zentrol.padding", PlistValue::data(std::string(200u << 20, 'z')));
    test::writeFile(path, PlistValue::dictionary(std::move(values)).toBinary());
}


const std::vector<Damage>& damages()
{
    static const std::vector<Damage> all{
        {"garbage", [](const std::string& p) { test::writeFile(p, "this is not what Zentrol wrote\n"); }},
        {"half a file",
         [](const std::string& p) {
             const std::string bytes = bytesOf(p);
             test::writeFile(p, bytes.substr(0, bytes.size() / 2 + 1));
         },
         false, true},
        {"binary bytes", [](const std::string& p) { test::writeFile(p, binaryBytes()); }},
        {"a folder in its place",
         [](const std::string& p) {
             std::filesystem::remove(p);
             std::filesystem::create_directory(p);
             test::writeFile(p + "/inside", "a file of the folder");
         },
         true},
        {"a link to nothing",
         [](const std::string& p) {
             std::filesystem::remove(p);
             std::filesystem::create_symlink(movedAway, p);
         },
         false, false, true},
        {"mode 000", [](const std::string& p) { ASSERT_EQ(::chmod(p.c_str(), 0), 0); }, false, false, false, false,
         true},
        {"200 MB of valid settings", makeHuge, false, false, false, true},
        {"a pipe in its place",
         [](const std::string& p) {
             std::filesystem::remove(p);
             ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
         },
         false, false, false, false, false, true},
        {"a huge sparse file", [](const std::string& p) { test::extendSparsely(p); }, false, false, false, false, false,
         false, true},
    };
    return all;
}

// What a case can compare of the damaged file in its place: a huge one
// without reading it.
struct DamagedContents {
    std::string bytes;
    test::SparseFile huge;

    DamagedContents(const std::string& path, const Damage& damage)
    {
        if (damage.huge) huge = test::SparseFile::of(path);
        else if (!damage.folder && !damage.pipe) bytes = bytesOf(path);
    }
    bool keptIn(const std::string& path) const
    {
        return huge.size > 0 ? test::SparseFile::of(path) == huge : bytesOf(path) == bytes;
    }
};

// The sentence said of a file too large to read, with its limit.
std::string tooLarge(const char* limit) { return std::string("The file is too large to read (over ") + limit + ")."; }

// `sentence` with the reason a huge file gives, before where it was kept.
std::string withReason(std::string sentence, const Damage& damage, const char* limit)
{
    if (!damage.huge) return sentence;
    const size_t at = sentence.find(" It was kept as ");
    return at == std::string::npos ? sentence : sentence.insert(at, " " + tooLarge(limit));
}

constexpr const char* onlyCaseVariable = "ZENTROL_DAMAGE_CASE";

// The superuser reads a mode-000 file: that case runs again in this program,
// the current test alone, as another user. A failure in it is said here.
void runAgainAsAnotherUser(const Damage& damage)
{
    const ToolResult result = test::runCurrentTestAs(
        "nobody", {std::string(onlyCaseVariable) + "=" + damage.name, "QT_QPA_PLATFORM=offscreen", "PATH=/usr/bin:/bin"});
    EXPECT_EQ(result.exitCode, 0) << "as another user:\n" << result.standardOutput << result.standardError;
}

// Whether a case runs again in a child of its own, from this run.
bool runsInAChild(const Damage& damage)
{
    return !std::getenv(onlyCaseVariable) && (damage.huge || (damage.unreadableByOwner && ::geteuid() == 0));
}

// Whether this case runs here: only the one asked for in a run of its own;
// a huge file's case runs in a child held to a memory bound, and one the
// superuser could read again as another user.
bool runsHere(const Damage& damage)
{
    if (const char* only = std::getenv(onlyCaseVariable)) return damage.name == std::string_view(only);
    if (damage.huge) {
        test::runThisTestAgainBounded({std::string(onlyCaseVariable) + "=" + damage.name});
        return false;
    }
    if (!damage.unreadableByOwner || ::geteuid() != 0) return true;
    if (::access(test::runuserProgram, X_OK) != 0) {
        std::cout << damage.name << ": skipped: the superuser reads a mode-000 file, and runuser is missing\n";
        return false;
    }
    runAgainAsAnotherUser(damage);
    return false;
}

// The sentence of a settings file it couldn't read, kept as `keptAs`.
std::string settingsSentence(const std::string& keptAs, const Damage& damage)
{
    return "Zentrol couldn’t read its settings file and is using the default settings." +
           std::string(damage.settingsOnly || damage.huge ? " " + tooLarge("64 MB") : "") + " It was kept as “" +
           keptAs + "”.";
}

MainWindow* shownMainWindow(const ZentrolApp& app)
{
    return qobject_cast<MainWindow*>(app.windows().window(AppWindows::mainID));
}

StoredDataBanner* banner(const ZentrolApp& app, const char* name)
{
    MainWindow* window = shownMainWindow(app);
    return window ? window->findChild<StoredDataBanner*>(QString::fromLatin1(name)) : nullptr;
}

bool bannerSays(const ZentrolApp& app, const char* name, const std::string& sentence)
{
    const StoredDataBanner* shown = banner(app, name);
    return shown && shown->isVisibleTo(shown->window()) &&
           shown->sentences().contains(QString::fromStdString(sentence));
}

// Samples recorded in the history file.
size_t recordedSamples(const std::string& history) { return TimelineCodec::decode(bytesOf(history)).samples.size(); }

struct DamagedFile {
    const char* name;
    std::string WrittenHome::*path;
    // The sentence for a file kept whole, and for one that kept a readable part.
    std::function<std::string(const std::string& keptAs, bool partly)> sentence;
    const char* limit;  // the most it reads, as said of a file past it
};

class StoredDataDamage : public ::testing::TestWithParam<DamagedFile> {
protected:
    void SetUp() override { (void)HalvoraThemeStore::shared(); }
    void TearDown() override { OnboardingWindowHost::shared().finish(); }
};

TEST_P(StoredDataDamage, TheDamagedBytesAreKeptAndSaidAndTheAppWorksOn)
{
    const DamagedFile& file = GetParam();
    for (const Damage& damage : damages()) {
        SCOPED_TRACE(damage.name);
        if (damage.settingsOnly && file.path != &WrittenHome::settings) continue;
        if (!runsHere(damage)) continue;
        test::ScopedZentrolHome home;
        const WrittenHome written;
        const std::string path = written.*file.path;
        damage.apply(path);
        const DamagedContents damaged(path, damage);
        const auto damagedMode = AtomicFile::modeOf(path);
        const std::string keptAs = path + ".unreadable";
        const std::string sentence = file.path == &WrittenHome::settings
                                         ? settingsSentence(keptAs, damage)
                                         : withReason(file.sentence(keptAs, damage.partly), damage, file.limit);

        StoredDataNotices::shared().reset();
        std::optional<test::PipeWaitWatch> pipeWatch;
        if (damage.pipe) pipeWatch.emplace(std::vector<std::string>{path, keptAs});
        AppInstance instance;
        ASSERT_TRUE(instance.listen());
        {
            const BootTimeKept bootTimeKept;
            ZentrolApp app({{}, {}, false});
            app.launch(instance);
            ASSERT_TRUE(test::waitUntil([&] { return shownMainWindow(app) && shownMainWindow(app)->isVisible(); }));

            // Said where the user meets it: above the Overview's headline.
            app.navigation().setSection(ZentrolSection::overview);
            EXPECT_TRUE(test::waitUntil([&] { return bannerSays(app, "storedDataBanner", sentence); }))
                << sentence << "\nshown: "
                << (banner(app, "storedDataBanner") ? banner(app, "storedDataBanner")->sentences().join("|").toStdString()
                                                    : "no banner");
            if (file.path == &WrittenHome::history) {
                app.navigation().setSection(ZentrolSection::timeline);
                EXPECT_TRUE(test::waitUntil([&] { return bannerSays(app, "historyDamageBanner", sentence); }));
            }
            EXPECT_FALSE(OnboardingWindowHost::shared().window() && OnboardingWindowHost::shared().window()->isVisible())
                << "never a first run for data it could not read";

            // The damaged bytes are still under the home, with their mode.
            if (damage.link) {
                std::error_code error;
                EXPECT_EQ(std::filesystem::read_symlink(keptAs, error), movedAway) << "the link is kept as it was";
            } else if (damage.pipe) {
                EXPECT_TRUE(isPipe(keptAs)) << "the pipe is kept as it was";
            } else if (damage.folder) {
                EXPECT_EQ(bytesOf(keptAs + "/inside"), "a file of the folder");
            } else {
                EXPECT_TRUE(damaged.keptIn(keptAs));
                EXPECT_EQ(AtomicFile::modeOf(keptAs), damagedMode);
                // A log it could not read at all is moved aside, not written back.
                if (file.path == &WrittenHome::alerts && !damage.unreadableByOwner && !damage.huge) {
                    EXPECT_EQ(AtomicFile::modeOf(path), damagedMode) << "the log written back keeps its mode";
                }
            }

            // It works on: new history is written and an alert reaches the log.
            const size_t before = file.path == &WrittenHome::history ? 0 : recordedSamples(written.history);
            EXPECT_TRUE(test::waitUntil([&] { return recordedSamples(written.history) > before; }, 30000))
                << "history is recorded";
            app.alertLog().append(AlertFiring{AlertKind::cpu, 77, "yes", "yes", 99, 120, std::nullopt},
                                  SystemClock::shared().now());
            app.alertLog().waitForFileWork();
            EXPECT_NE(bytesOf(written.alerts).find("High CPU: yes"), std::string::npos) << "alerts are logged";

            // The other files keep what they held.
            if (file.path != &WrittenHome::settings) {
                EXPECT_EQ(PlistSettingsStore(written.settings).stringValue("zentrol.units.cpu"), "perCore");
            }
            if (file.path != &WrittenHome::history) {
                EXPECT_TRUE(bytesOf(written.history).starts_with(written.historyBytes));
            }
            if (file.path != &WrittenHome::alerts) {
                EXPECT_TRUE(bytesOf(written.alerts).starts_with(written.alertBytes));
            }
            // The caches are made again beside what was kept, or stay as they were.
            EXPECT_EQ(bytesOf(written.desktopEntry), written.entryBytes);
            if (file.path == &WrittenHome::bootTime) {
                const auto json = nlohmann::json::parse(bytesOf(written.bootTime), nullptr, false);
                EXPECT_TRUE(json.is_object() && json.contains("bootID") && json.contains("bootTime"));
            } else {
                EXPECT_EQ(bytesOf(written.bootTime), written.bootTimeBytes);
            }

            if (pipeWatch) {
                EXPECT_FALSE(pipeWatch->someoneWaited()) << "it waited on the pipe in the file's place";
            }

            if (std::string_view(damage.name) == "garbage" && file.path != &WrittenHome::alerts) {
                // The section as the user finds it, in the app's light and dark appearance, at 1x and 2x.
                const bool history = file.path == &WrittenHome::history;
                app.navigation().setSection(history ? ZentrolSection::timeline : ZentrolSection::overview);
                for (const test::Look& look : test::looks) {
                    HalvoraThemeStore::shared().setMode(look.dark ? HalvoraAppearanceMode::dark
                                                                  : HalvoraAppearanceMode::light);
                    QCoreApplication::processEvents();
                    const QImage image = test::render(shownMainWindow(app), look.ratio);
                    EXPECT_FALSE(image.isNull());
                    test::saveSnapshot(image, QString::fromStdString(std::string(history ? "history-damage-banner-"
                                                                                         : "stored-data-banner-") +
                                                                     look.name + ".png"));
                }
                HalvoraThemeStore::shared().setMode(HalvoraAppearanceMode::system);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    EachFile, StoredDataDamage,
    ::testing::Values(
        DamagedFile{"Settings", &WrittenHome::settings, {}, "64 MB"},
        DamagedFile{"History", &WrittenHome::history,
                    [](const std::string& kept, bool partly) {
                        return partly ? "Zentrol couldn’t read part of its history and is using the part it could read. "
                                        "The whole file was kept as “" + kept + "”."
                                      : "Zentrol couldn’t read its history and is recording a new one. It was kept as “" +
                                            kept + "”.";
                    },
                    "48 MB"},
        DamagedFile{"AlertLog", &WrittenHome::alerts,
                    [](const std::string& kept, bool partly) {
                        return partly ? "Zentrol couldn’t read part of its alert log and is keeping the alerts it could "
                                        "read. The whole file was kept as “" + kept + "”."
                                      : "Zentrol couldn’t read its alert log and is starting a new one. It was kept as “" +
                                            kept + "”.";
                    },
                    "64 MB"},
        DamagedFile{"DesktopEntry", &WrittenHome::desktopEntry,
                    [](const std::string& kept, bool) {
                        return "Zentrol couldn’t read its desktop entry and is writing a new one. It was kept as “" +
                               kept + "”.";
                    },
                    "64 KB"},
        DamagedFile{"BootTime", &WrittenHome::bootTime,
                    [](const std::string& kept, bool) {
                        return "Zentrol couldn’t read its record of when the computer started and is recording it "
                               "again. It was kept as “" + kept + "”.";
                    },
                    "4 KB"}),
    [](const ::testing::TestParamInfo<DamagedFile>& info) { return std::string(info.param.name); });

// A widget is on the desktop and the snapshot the app writes for it can't be
// read: it is kept, said, and a new one is written from the live readings.
TEST(WidgetSnapshotDamage, ASnapshotItCannotReadIsKeptAndANewOneWritten)
{
    (void)HalvoraThemeStore::shared();
    for (const Damage& damage : damages()) {
        // A snapshot is written whole or not at all; one it can't open is no other case.
        if (damage.partly || damage.settingsOnly || damage.unreadableByOwner) continue;
        SCOPED_TRACE(damage.name);
        test::ScopedZentrolHome home;
        const WrittenHome written;
        const std::string container = ZentrolPaths::groupContainer(WidgetSnapshotFile::appGroupID);
        ASSERT_TRUE(WidgetPlacementFile::write(container, {"com.halvora.zentrol.overview", "medium", ::getpid()}));
        const std::string path = WidgetSnapshotFile::path(container);
        test::writeFile(path, "{}");
        damage.apply(path);
        const DamagedContents damaged(path, damage);
        const std::string sentence = withReason("Zentrol couldn’t read its widget snapshot and is writing a new one "
                                                "from the live readings. It was kept as “" + path + ".unreadable”.",
                                                damage, "4 MB");
        StoredDataNotices::shared().reset();
        std::optional<test::PipeWaitWatch> pipeWatch;
        if (damage.pipe) pipeWatch.emplace(std::vector<std::string>{path, path + ".unreadable"});
        AppInstance instance;
        ASSERT_TRUE(instance.listen());
        {
            ZentrolApp app({{}, {}, false});
            app.launch(instance);
            app.navigation().setSection(ZentrolSection::overview);
            EXPECT_TRUE(test::waitUntil([&] { return bannerSays(app, "storedDataBanner", sentence); }, 30000));
            EXPECT_TRUE(test::waitUntil([&] { return WidgetSnapshotFile::read(container).has_value(); }, 30000))
                << "a new snapshot for the widget";
            if (damage.link) {
                std::error_code error;
                EXPECT_EQ(std::filesystem::read_symlink(path + ".unreadable", error), movedAway);
            } else if (damage.pipe) {
                EXPECT_TRUE(isPipe(path + ".unreadable"));
            } else if (damage.folder) {
                EXPECT_EQ(bytesOf(path + ".unreadable/inside"), "a file of the folder");
            } else {
                EXPECT_TRUE(damaged.keptIn(path + ".unreadable"));
            }
            if (pipeWatch) {
                EXPECT_FALSE(pipeWatch->someoneWaited()) << "it waited on the pipe in the file's place";
            }
        }
    }
}

// The app started at login: no window, only the tray, its notifications on `bus`.
std::unique_ptr<ZentrolApp> launchedAtLogin(AppInstance& instance, const test::PrivateBus& bus)
{
    ZentrolApp::Options options{{}, {}, true};
    options.notificationBus = bus.address().toStdString();
    auto app = std::make_unique<ZentrolApp>(options);
    app->notifier().setAuthorization(AlertNotifier::Authorization::authorized);
    app->launch(instance);
    return app;
}

// The notifications that said `sentence`.
long told(const test::NotificationServiceStandIn& server, const std::string& sentence)
{
    return std::count_if(server.sent.begin(), server.sent.end(),
                         [&](const auto& s) { return s.body == QString::fromStdString(sentence); });
}

// The damage of that name.
const Damage& damageNamed(std::string_view name)
{
    return *std::find_if(damages().begin(), damages().end(), [&](const Damage& d) { return d.name == name; });
}

// Started at login, only the tray runs: what could not be read comes as a
// notification, once, and again in the Overview when the window opens.
TEST(StoredDataDamageWithOnlyTheTray, IsSaidAsANotification)
{
    if (QStandardPaths::findExecutable("dbus-daemon").isEmpty()) GTEST_SKIP() << "no dbus-daemon";
    (void)HalvoraThemeStore::shared();
    const struct {
        std::string WrittenHome::*path;
        const Damage& damage;
        std::string sentence;  // before where it was kept
    } cases[] = {
        {&WrittenHome::alerts, damageNamed("binary bytes"),
         "Zentrol couldn’t read its alert log and is starting a new one."},
        {&WrittenHome::alerts, damageNamed("a huge sparse file"),
         "Zentrol couldn’t read its alert log and is starting a new one. " + tooLarge("64 MB")},
        {&WrittenHome::history, damageNamed("a huge sparse file"),
         "Zentrol couldn’t read its history and is recording a new one. " + tooLarge("48 MB")},
    };
    // The huge files' cases run in a child of their own, the others here.
    const char* only = std::getenv(onlyCaseVariable);
    if (!only) (void)runsHere(damageNamed("a huge sparse file"));
    test::NotificationDesktop desktop(QStringLiteral("damage-notification-server"));
    ASSERT_TRUE(desktop.serving);
    const test::NotificationServiceStandIn& server = desktop.server;
    for (const auto& c : cases) {
        if (only ? c.damage.name != std::string_view(only) : c.damage.huge) continue;
        SCOPED_TRACE(std::string(c.damage.name) +
                     (c.path == &WrittenHome::alerts ? " as the alert log" : " as the history"));
        test::ScopedZentrolHome home;
        const WrittenHome written;
        c.damage.apply(written.*c.path);
        const DamagedContents damaged(written.*c.path, c.damage);
        const std::string sentence = c.sentence + " It was kept as “" + written.*c.path + ".unreadable”.";
        StoredDataNotices::shared().reset();
        AppInstance instance;
        ASSERT_TRUE(instance.listen());
        const auto launched = launchedAtLogin(instance, desktop.bus);
        ZentrolApp& app = *launched;
        ASSERT_TRUE(test::waitUntil([&] { return told(server, sentence) > 0; })) << sentence;
        EXPECT_EQ(server.sent.back().summary, "Zentrol couldn’t read some of its data");
        EXPECT_FALSE(shownMainWindow(app) && shownMainWindow(app)->isVisible());
        EXPECT_TRUE(damaged.keptIn(written.*c.path + ".unreadable"));

        app.windows().openWindow(AppWindows::mainID);
        app.navigation().setSection(ZentrolSection::overview);
        EXPECT_TRUE(test::waitUntil([&] { return bannerSays(app, "storedDataBanner", sentence); }));
        EXPECT_EQ(told(server, sentence), 1) << "said once";
    }
}

// Started at login with a settings file it can't read, and with or without
// the journal of a capture that ended without putting the proxies back: the
// launch's recovery runs first, as at every launch, and the one sentence
// comes as a notification, once, and in the Overview when the window opens.
TEST(StoredDataDamageWithOnlyTheTray, TheSettingsFileIsSaidWithOrWithoutAProxyJournal)
{
    if (QStandardPaths::findExecutable("dbus-daemon").isEmpty()) GTEST_SKIP() << "no dbus-daemon";
    (void)HalvoraThemeStore::shared();
    test::NotificationDesktop desktop(QStringLiteral("settings-damage-notification-server"));
    ASSERT_TRUE(desktop.serving);
    test::NotificationServiceStandIn& server = desktop.server;
    for (const bool journal : {true, false}) {
        for (const Damage& damage : damages()) {
            SCOPED_TRACE(std::string(damage.name) + (journal ? ", a proxy journal left" : ", no proxy journal"));
            // Run again as another user once, for both journals.
            if (!journal && runsInAChild(damage)) continue;
            if (!runsHere(damage)) continue;
            test::ScopedZentrolHome home;
            const WrittenHome written;
            damage.apply(written.settings);
            const std::string sentence = settingsSentence(written.settings + ".unreadable", damage);

            // What the launch does before the app: the proxies a crash left are put back.
            delete TrafficInspectorStore::sharedIfCreated();
            test::TableToolRunner tools;
            SystemProxyController proxies(tools, ToolTable(home.path() + "/no-tools"), CertificateAuthority::defaultInspectorFolder());
            if (journal) {
                ASSERT_TRUE(AtomicFile::createDirectories(CertificateAuthority::defaultInspectorFolder(), 0700));
                ASSERT_TRUE(SystemProxyJournal(SystemClock::shared().now(), "127.0.0.1", 9093, {}).write(proxies.journalPath()));
            }
            SystemProxyLaunchRecovery::resetForTesting();
            SystemProxyLaunchRecovery::recoverAtLaunch({"Zentrol"}, proxies, nullptr);
            EXPECT_EQ(TrafficInspectorStore::sharedIfCreated() != nullptr, journal) << "the recovery reached the traffic store";

            StoredDataNotices::shared().reset();
            server.sent.clear();
            AppInstance instance;
            ASSERT_TRUE(instance.listen());
            {
                const auto launched = launchedAtLogin(instance, desktop.bus);
                ZentrolApp& app = *launched;
                EXPECT_TRUE(test::waitUntil([&] { return told(server, sentence) > 0; })) << sentence;
                app.windows().openWindow(AppWindows::mainID);
                app.navigation().setSection(ZentrolSection::overview);
                EXPECT_TRUE(test::waitUntil([&] { return bannerSays(app, "storedDataBanner", sentence); }))
                    << (banner(app, "storedDataBanner")
                            ? banner(app, "storedDataBanner")->sentences().join("|").toStdString()
                            : "no banner");
                EXPECT_EQ(told(server, sentence), 1) << "said once";
                if (damage.link) {
                    std::error_code error;
                    EXPECT_EQ(std::filesystem::read_symlink(written.settings + ".unreadable", error), movedAway);
                }
            }
            QThreadPool::globalInstance()->waitForDone();
            SystemProxyLaunchRecovery::resetForTesting();
        }
    }
    delete TrafficInspectorStore::sharedIfCreated();
}

// The record of the proxy settings a capture changed, left by a run that
// ended without putting them back, can't be read: the launch's recovery keeps
// it aside and says so where the user will see it, with the window (the
// Overview) or with only the tray (one notification), naming what to check.
TEST(StoredDataDamageWithOnlyTheTray, ADamagedProxyJournalIsSaidAtEveryLaunchNamingWhatToCheck)
{
    if (QStandardPaths::findExecutable("dbus-daemon").isEmpty()) GTEST_SKIP() << "no dbus-daemon";
    (void)HalvoraThemeStore::shared();
    test::NotificationDesktop desktop(QStringLiteral("journal-damage-notification-server"));
    ASSERT_TRUE(desktop.serving);
    test::NotificationServiceStandIn& server = desktop.server;
    for (const Damage& damage : damages()) {
        if (damage.settingsOnly) continue;
        if (!runsHere(damage)) continue;
        for (const bool atLogin : {true, false}) {
            SCOPED_TRACE(std::string(damage.name) + (atLogin ? ", only the tray" : ", with the window"));
            test::ScopedZentrolHome home;
            const WrittenHome written;
            delete TrafficInspectorStore::sharedIfCreated();
            test::TableToolRunner tools;
            SystemProxyController proxies(tools, ToolTable(home.path() + "/no-tools"),
                                          CertificateAuthority::defaultInspectorFolder());
            ASSERT_TRUE(AtomicFile::createDirectories(CertificateAuthority::defaultInspectorFolder(), 0700));
            ASSERT_TRUE(SystemProxyJournal(SystemClock::shared().now(), "127.0.0.1", 9093, {}).write(proxies.journalPath()));
            damage.apply(proxies.journalPath());
            const DamagedContents damaged(proxies.journalPath(), damage);
            const std::string keptAs = proxies.journalPath() + ".unreadable";
            const std::string sentence =
                "Zentrol couldn’t read its record of your earlier proxy settings and is restoring nothing from it. " +
                (damage.huge ? tooLarge("4 MB") + " " : std::string()) +
                "Check your desktop’s proxy settings: they may still send your web traffic to Zentrol’s proxy, which "
                "isn’t running. It was kept as “" + keptAs + "”.";

            StoredDataNotices::shared().reset();
            server.sent.clear();
            std::optional<test::PipeWaitWatch> pipeWatch;
            if (damage.pipe) pipeWatch.emplace(std::vector<std::string>{proxies.journalPath(), keptAs});
            SystemProxyLaunchRecovery::resetForTesting();
            SystemProxyLaunchRecovery::recoverAtLaunch({"Zentrol"}, proxies, nullptr);
            AppInstance instance;
            ASSERT_TRUE(instance.listen());
            {
                std::unique_ptr<ZentrolApp> launched;
                if (atLogin) {
                    launched = launchedAtLogin(instance, desktop.bus);
                    EXPECT_TRUE(test::waitUntil([&] { return told(server, sentence) > 0; }, 30000)) << sentence;
                    launched->windows().openWindow(AppWindows::mainID);
                } else {
                    launched = std::make_unique<ZentrolApp>(ZentrolApp::Options{{}, {}, false});
                    launched->launch(instance);
                }
                ZentrolApp& app = *launched;
                app.navigation().setSection(ZentrolSection::overview);
                EXPECT_TRUE(test::waitUntil([&] { return bannerSays(app, "storedDataBanner", sentence); }, 30000))
                    << sentence << "\nshown: "
                    << (banner(app, "storedDataBanner")
                            ? banner(app, "storedDataBanner")->sentences().join("|").toStdString()
                            : "no banner");
                EXPECT_EQ(told(server, sentence), atLogin ? 1 : 0) << "said once, where the user meets it";
                if (damage.link) {
                    std::error_code error;
                    EXPECT_EQ(std::filesystem::read_symlink(keptAs, error), movedAway);
                } else if (damage.pipe) {
                    EXPECT_TRUE(isPipe(keptAs));
                } else if (damage.folder) {
                    EXPECT_EQ(bytesOf(keptAs + "/inside"), "a file of the folder");
                } else {
                    EXPECT_TRUE(damaged.keptIn(keptAs));
                }
                EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(proxies.journalPath())))
                    << "nothing written in its place";
                if (pipeWatch) {
                    EXPECT_FALSE(pipeWatch->someoneWaited()) << "it waited on the pipe in the file's place";
                }
            }
            QThreadPool::globalInstance()->waitForDone();
            SystemProxyLaunchRecovery::resetForTesting();
        }
    }
    delete TrafficInspectorStore::sharedIfCreated();
}

// A value of the settings with a format of its own: copied to a key of its
// own before anything acts on it, and said.
TEST(StoredValueDamage, AValueItCannotReadIsKeptUnderAKeyOfItsOwnAndSaid)
{
    (void)HalvoraThemeStore::shared();
    struct Case {
        const char* name;
        std::string key;
        std::string bytes;
        std::string sentence;
    };
    const std::string rules(SettingsKeys::alertRules), paused(SettingsKeys::suspendedProcesses);
    const std::vector<Case> cases{
        {"alert rules, garbage", rules, "not rules",
         "Zentrol couldn’t read its alert rules and is using its earlier CPU alert setting in their place. They were "
         "kept in the settings as “zentrol.alert.rules.v2.unreadable”."},
        {"alert rules, binary bytes", rules, binaryBytes(),
         "Zentrol couldn’t read its alert rules and is using its earlier CPU alert setting in their place. They were "
         "kept in the settings as “zentrol.alert.rules.v2.unreadable”."},
        {"process list columns, binary bytes", "zentrol.list.columns", binaryBytes(),
         "Zentrol couldn’t read its process list columns and is showing the standard columns. They were kept in the "
         "settings as “zentrol.list.columns.unreadable”."},
        {"fan curve, garbage", "zentrol.fans.curve.v1", "not a curve",
         "Zentrol couldn’t read its fan curve and is using the balanced curve. It was kept in the settings as "
         "“zentrol.fans.curve.v1.unreadable”."},
        {"battery charge history, half of it", "zentrol.battery.sessions.v1", R"({"sessions":[{"start)",
         "Zentrol couldn’t read its battery charge history and is starting a new one. It was kept in the settings as "
         "“zentrol.battery.sessions.v1.unreadable”."},
        {"paused processes, garbage", paused, "not a list",
         "Zentrol couldn’t read its list of paused processes and is resuming none of them. It was kept in the settings "
         "as “zentrol.suspendedProcesses.unreadable”."},
        {"paused processes, half a list", paused, R"([{"pid":99999999,"startTime":1.5},{"pid":)",
         "Zentrol couldn’t read its list of paused processes and is resuming none of them. It was kept in the settings "
         "as “zentrol.suspendedProcesses.unreadable”."},
        {"paused processes, one entry of two", paused, R"([{"pid":99999999,"startTime":1.5},"damaged"])",
         "Zentrol couldn’t read part of its list of paused processes and is resuming the ones it could read. It was "
         "kept in the settings as “zentrol.suspendedProcesses.unreadable”."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScopedZentrolHome home;
        const WrittenHome written;
        {
            PlistSettingsStore store(written.settings);
            ASSERT_TRUE(store.setData(c.key, c.bytes));
            (void)store.setBool(std::string(SettingsKeys::alertEnabled), true);
            (void)store.setDouble(std::string(SettingsKeys::alertThresholdPercent), 55);
        }
        StoredDataNotices::shared().reset();
        AppInstance instance;
        ASSERT_TRUE(instance.listen());
        {
            ZentrolApp app({{}, {}, false});
            app.launch(instance);
            app.navigation().setSection(ZentrolSection::overview);
            EXPECT_TRUE(test::waitUntil([&] { return bannerSays(app, "storedDataBanner", c.sentence); }))
                << (banner(app, "storedDataBanner") ? banner(app, "storedDataBanner")->sentences().join("|").toStdString()
                                                    : "no banner");
            if (c.key == rules) {
                const AlertRuleConfig cpu = app.monitor().alertRules().rule(AlertKind::cpu);
                EXPECT_TRUE(cpu.isEnabled);
                EXPECT_EQ(cpu.threshold, 55) << "the earlier CPU alert setting";
            }
            // Acting on the paused list or changing the rules never loses the damaged value.
            (void)app.monitor().resumeAllSuspended();
            app.monitor().setCPUAlert(true, 70, 60);
        }
        EXPECT_EQ(PlistSettingsStore(written.settings).dataValue(c.key + ".unreadable"), c.bytes);
    }
}

}  // namespace
}  // namespace zentrol
