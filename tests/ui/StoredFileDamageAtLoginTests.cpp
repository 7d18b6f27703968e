// The built app started at login, with no window, while one of the files it
// reads at launch holds something else: a pipe no writer feeds, a link to
// nothing, a folder or bytes it can't read. It never waits on any of them:
// the one notification says what was kept where, the file is made again
// beside it when it is one Zentrol can rebuild, and a SIGTERM ends the app.
// The login item, the user's choice, is only read at launch and left as it
// is; turning it on keeps what stood there beside the new one.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDBusConnection>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Zentrol/App/AppInstance.h"
#include "Zentrol/App/ZentrolOnboarding.h"
#include "platform/linux/DesktopEntryRegistration.h"
#include "platform/linux/PlistSettingsStore.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HugeFiles.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/PrivateBus.h"

namespace zentrol::storedatlogin {
namespace {

namespace fs = std::filesystem;

const QString loginLaunchedApp() { return QString::fromLatin1(ZENTROL_BUNDLE_OUTPUT) + "/MacOS/Zentrol"; }

std::string placeBytes(const std::string& path)
{
    std::error_code error;
    return fs::is_regular_file(path, error) ? test::readFile(path) : std::string();
}

// A home the app was used in before: no welcome.
void usedBefore(const std::string& home)
{
    PlistSettingsStore settings(home + "/config/Zentrol/com.halvora.zentrol.plist");
    (void)settings.setBool(OnboardingWindowHost::defaultsKey, true);
}

// The built app started at login, offscreen, with its home in `home` and
// this test's environment as `adjust` leaves it.
void startAtLogin(QProcess& zentrol, const std::string& home,
                  const std::function<void(QProcessEnvironment&)>& adjust)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("ZENTROL_HOME", QString::fromStdString(home));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    adjust(environment);
    zentrol.setProcessEnvironment(environment);
    zentrol.setProcessChannelMode(QProcess::MergedChannels);
    test::endWithTheTests(zentrol);
    zentrol.start(loginLaunchedApp(), {QStringLiteral("--launched-at-login")});
}

// Whether the app started for `home` answers on its instance socket, as a
// second launch would find it, while it runs.
bool answersOnItsSocket(QProcess& zentrol, const std::string& home)
{
    const QByteArray saved = qgetenv("ZENTROL_HOME");
    qputenv("ZENTROL_HOME", QByteArray::fromStdString(home));
    bool answered = false;
    for (int i = 0; i < 60 && !answered && zentrol.state() == QProcess::Running; ++i) {
        answered = !AppInstance::ask(QJsonObject{{"action", "nothing"}}, 1000).isEmpty();
        if (!answered) test::waitOnBus([] { return false; }, 10);
    }
    qputenv("ZENTROL_HOME", saved);
    return answered;
}

// A SIGTERM ends it, on its way out as on any other day.
void endsWithASigterm(QProcess& zentrol)
{
    zentrol.terminate();
    EXPECT_TRUE(zentrol.waitForFinished(15000)) << "a SIGTERM ends it";
    if (zentrol.state() != QProcess::NotRunning) {
        zentrol.kill();
        zentrol.waitForFinished(5000);
    }
    EXPECT_EQ(zentrol.exitStatus(), QProcess::NormalExit);
}

struct Place {
    const char* name;
    std::string relative;  // under the home
    // The sentence for the place kept as `kept`; none for a file only read,
    // which stays where it is.
    std::function<std::string(const std::string& kept)> sentence;
    // What a sound one holds, written before the damage.
    std::string sound;
    // Whether what is there after launch is a sound one again.
    std::function<bool(const std::string& bytes)> rebuilt;
    // A lock holds nothing: anything but a file in its place goes aside
    // unsaid, and a file's bytes are the lock's own to write over.
    bool lock = false;
};

struct Damage {
    const char* name;
    std::function<void(const std::string& path)> apply;
    std::function<bool(const std::string& kept)> keptAsItWas;
    bool regularFile = false;
};

const std::vector<Damage>& placeDamages()
{
    static const std::vector<Damage> all{
        {"a pipe in its place", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         [](const std::string& kept) {
             struct stat st{};
             return ::lstat(kept.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
         }},
        {"a link to nothing", [](const std::string& p) { fs::create_symlink("/nowhere/zentrol-moved-away", p); },
         [](const std::string& kept) {
             std::error_code error;
             return fs::read_symlink(kept, error) == "/nowhere/zentrol-moved-away";
         }},
        {"a folder in its place",
         [](const std::string& p) {
             fs::create_directory(p);
             test::writeFile(p + "/inside", "a file of the folder");
         },
         [](const std::string& kept) { return placeBytes(kept + "/inside") == "a file of the folder"; }},
        {"garbage", [](const std::string& p) { test::writeFile(p, "this is not what Zentrol wrote\n"); },
         [](const std::string& kept) { return placeBytes(kept) == "this is not what Zentrol wrote\n"; }, true},
    };
    return all;
}

TEST(LoginLaunch, AFileThatWouldMakeItWaitIsSetAsideAndSaidWithoutAnyWindow)
{
    if (!fs::exists(loginLaunchedApp().toStdString())) GTEST_SKIP() << "the app isn't built";
    test::NotificationDesktop desktop(QStringLiteral("stored-file-notices"));
    ASSERT_TRUE(desktop.serving);
    test::NotificationServiceStandIn& service = desktop.server;

    const std::string app = loginLaunchedApp().toStdString();
    const std::vector<Place> places{
        {"the boot time", "data/Zentrol/boot-time.json",
         [](const std::string& kept) {
             return "Zentrol couldn’t read its record of when the computer started and is recording it again. It was "
                    "kept as “" + kept + "”.";
         },
         {},
         [](const std::string& bytes) {
             const auto json = nlohmann::json::parse(bytes, nullptr, false);
             return json.is_object() && json.contains("bootID") && json.contains("bootTime");
         }},
        {"the desktop entry", "data/applications/com.halvora.zentrol.desktop",
         [](const std::string& kept) {
             return "Zentrol couldn’t read its desktop entry and is writing a new one. It was kept as “" + kept + "”.";
         },
         DesktopEntryRegistration::entryText(app),
         [app](const std::string& bytes) { return bytes == DesktopEntryRegistration::entryText(app); }},
        {"the update journal", "data/Zentrol/Updates/install.json",
         [](const std::string& kept) {
             return "Zentrol couldn’t read its record of an update being installed and is keeping the version that "
                    "is installed now. It was kept as “" + kept + "”.";
         },
         {},
         [](const std::string& bytes) { return bytes.empty(); }},
        {"the login item", "config/autostart/com.halvora.zentrol.desktop", {}, {}, {}},
        {"the instance lock", "data/Zentrol/instance.lock", {}, {}, {}, true},
    };
    for (const Place& place : places) {
        for (const Damage& damage : placeDamages()) {
            if (place.lock && damage.regularFile) continue;
            SCOPED_TRACE(std::string(place.name) + ", " + damage.name);
            test::TempDir dir;
            const std::string home = dir.file("home");
            const std::string path = home + "/" + place.relative;
            fs::create_directories(fs::path(path).parent_path());
            usedBefore(home);
            damage.apply(path);
            const std::string kept = place.sentence || place.lock ? path + ".unreadable" : path;
            const QString sentence = place.sentence ? QString::fromStdString(place.sentence(kept)) : QString();
            service.sent.clear();

            QProcess zentrol;
            startAtLogin(zentrol, home, [&](QProcessEnvironment& environment) {
                environment.insert("DBUS_SESSION_BUS_ADDRESS", desktop.bus.address());
            });
            ASSERT_TRUE(zentrol.waitForStarted(10000));

            if (place.sentence) {
                // A minute at the most: one that waits on the file fails here.
                const bool said = test::waitOnBus(
                    [&] { return service.bodies().contains(sentence) || zentrol.state() != QProcess::Running; }, 6'000);
                EXPECT_TRUE(said && service.bodies().contains(sentence))
                    << sentence.toStdString() << "\nposted: " << service.bodies().join(" / ").toStdString() << "\n"
                    << zentrol.readAll().toStdString();
                EXPECT_EQ(service.bodies().count(sentence), 1) << "said once";
                if (const auto at = service.bodies().indexOf(sentence); at >= 0) {
                    EXPECT_EQ(service.summaries()[at], "Zentrol couldn’t read some of its data");
                }
                EXPECT_TRUE(place.rebuilt(placeBytes(path))) << "made again beside what was kept, where Zentrol can";
            } else {
                EXPECT_TRUE(answersOnItsSocket(zentrol, home)) << zentrol.readAll().toStdString();
            }
            EXPECT_TRUE(damage.keptAsItWas(kept)) << "kept as it was";
            endsWithASigterm(zentrol);
        }
    }
}

// Started at login with a huge sparse file (tens of gigabytes) in the place
// of any file it reads at launch, held to a memory bound so that reading one
// whole fails the case rather than takes the machine: the app reads none of
// it, keeps it as it was and says so once, with the limit it reads to, and
// runs on. The login item, the user's, is only read, and stays.
TEST(LoginLaunch, AHugeFileInAnyPlaceIsKeptUnreadAndSaidWithoutAnyWindow)
{
    if (!fs::exists(loginLaunchedApp().toStdString())) GTEST_SKIP() << "the app isn't built";
    test::NotificationDesktop desktop(QStringLiteral("huge-file-notices"));
    ASSERT_TRUE(desktop.serving);
    test::NotificationServiceStandIn& service = desktop.server;
    const struct {
        const char* name;
        std::string relative;
        std::string said;  // before where it was kept; none for a file it only reads
        const char* limit;
    } places[] = {
        {"the settings", "config/Zentrol/com.halvora.zentrol.plist",
         "Zentrol couldn’t read its settings file and is using the default settings.", "64 MB"},
        {"the history", "data/Zentrol/timeline.zntl", "Zentrol couldn’t read its history and is recording a new one.",
         "48 MB"},
        {"the alert log", "data/Zentrol/alerts.jsonl", "Zentrol couldn’t read its alert log and is starting a new one.",
         "64 MB"},
        {"the boot time", "data/Zentrol/boot-time.json",
         "Zentrol couldn’t read its record of when the computer started and is recording it again.", "4 KB"},
        {"the desktop entry", "data/applications/com.halvora.zentrol.desktop",
         "Zentrol couldn’t read its desktop entry and is writing a new one.", "64 KB"},
        {"the update journal", "data/Zentrol/Updates/install.json",
         "Zentrol couldn’t read its record of an update being installed and is keeping the version that is installed "
         "now.",
         "64 KB"},
        {"the proxy journal", "data/Zentrol/Inspector/system-proxy-journal.json",
         "Zentrol couldn’t read its record of your earlier proxy settings and is restoring nothing from it.", "4 MB"},
        {"the login item", "config/autostart/com.halvora.zentrol.desktop", {}, {}},
    };
    const test::MemoryBound bound;
    for (const auto& place : places) {
        SCOPED_TRACE(place.name);
        test::TempDir dir;
        const std::string home = dir.file("home");
        const std::string path = home + "/" + place.relative;
        fs::create_directories(fs::path(path).parent_path());
        usedBefore(home);
        test::extendSparsely(path);
        const auto huge = test::SparseFile::of(path);
        const std::string kept = place.said.empty() ? path : path + ".unreadable";
        std::string sentence = place.said + " The file is too large to read (over " + (place.limit ? place.limit : "") +
                               ").";
        if (place.relative.ends_with("system-proxy-journal.json"))
            sentence += " Check your desktop’s proxy settings: they may still send your web traffic to Zentrol’s "
                        "proxy, which isn’t running.";
        sentence += " It was kept as “" + kept + "”.";
        service.sent.clear();

        QProcess zentrol;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("ZENTROL_HOME", QString::fromStdString(home));
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("DBUS_SESSION_BUS_ADDRESS", desktop.bus.address());
        std::vector<std::string> sanitizer;
        if (environment.contains("ASAN_OPTIONS"))
            sanitizer.push_back("ASAN_OPTIONS=" + environment.value("ASAN_OPTIONS").toStdString());
        bound.adjust(sanitizer);
        for (const std::string& variable : sanitizer)
            environment.insert(QString::fromStdString(variable.substr(0, variable.find('='))),
                               QString::fromStdString(variable.substr(variable.find('=') + 1)));
        zentrol.setProcessEnvironment(environment);
        zentrol.setProcessChannelMode(QProcess::MergedChannels);
        QStringList command;
        for (const std::string& word : bound.command({loginLaunchedApp().toStdString(), "--launched-at-login"}))
            command << QString::fromStdString(word);
        zentrol.start(command.takeFirst(), command);
        ASSERT_TRUE(zentrol.waitForStarted(10000));

        if (!place.said.empty()) {
            const QString said = QString::fromStdString(sentence);
            EXPECT_TRUE(test::waitOnBus(
                [&] { return service.bodies().contains(said) || zentrol.state() != QProcess::Running; }, 6'000))
                << sentence;
            EXPECT_EQ(service.bodies().count(said), 1) << sentence << "\nposted: "
                                                       << service.bodies().join(" / ").toStdString() << "\n"
                                                       << zentrol.readAll().toStdString();
        } else {
            EXPECT_TRUE(answersOnItsSocket(zentrol, home)) << zentrol.readAll().toStdString();
        }
        EXPECT_EQ(test::SparseFile::of(kept), huge) << "kept as it was";
        EXPECT_EQ(zentrol.state(), QProcess::Running) << zentrol.readAll().toStdString();
        endsWithASigterm(zentrol);
        EXPECT_EQ(zentrol.exitCode(), 0) << zentrol.readAll().toStdString();
    }
}

// A session that names its bus only by the runtime folder, whatever that
// folder's name holds: the launch finds the user's bus there, and the
// notice reaches the desktop.
TEST(LoginLaunch, ABusNamedOnlyByTheRuntimeFolderHearsWhatCouldNotBeRead)
{
    if (!fs::exists(loginLaunchedApp().toStdString())) GTEST_SKIP() << "the app isn't built";
    test::NotificationDesktop desktop(QStringLiteral("runtime-folder-notices"));
    ASSERT_TRUE(desktop.serving);
    const QString address = desktop.bus.address();
    const std::string socket = address.section(',', 0, 0).mid(QStringLiteral("unix:path=").size()).toStdString();
    ASSERT_EQ(fs::path(socket).filename(), "bus") << address.toStdString();

    test::TempDir dir;
    // Bytes a bus address must escape.
    const std::string runtime = dir.file("run time, of=the;user %41~");
    fs::create_directory_symlink(fs::path(socket).parent_path(), runtime);
    const std::string home = dir.file("home");
    const std::string bootTime = home + "/data/Zentrol/boot-time.json";
    fs::create_directories(fs::path(bootTime).parent_path());
    usedBefore(home);
    test::writeFile(bootTime, "this is not what Zentrol wrote\n");
    const QString sentence = QString::fromStdString(
        "Zentrol couldn’t read its record of when the computer started and is recording it again. It was kept as “" +
        bootTime + ".unreadable”.");

    QProcess zentrol;
    startAtLogin(zentrol, home, [&](QProcessEnvironment& environment) {
        environment.remove("DBUS_SESSION_BUS_ADDRESS");
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime));
    });
    ASSERT_TRUE(zentrol.waitForStarted(10000));
    const bool said = test::waitOnBus(
        [&] { return desktop.server.bodies().contains(sentence) || zentrol.state() != QProcess::Running; }, 6'000);
    EXPECT_TRUE(said && desktop.server.bodies().contains(sentence))
        << "posted: " << desktop.server.bodies().join(" / ").toStdString() << "\n"
        << zentrol.readAll().toStdString();
    zentrol.terminate();
    if (!zentrol.waitForFinished(15000)) zentrol.kill();
}

}  // namespace
}  // namespace zentrol::storedatlogin
