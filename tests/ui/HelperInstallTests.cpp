// Installing the helper from the General settings, through stand-ins of
// pkexec, systemctl and the group tools first on PATH: the units name the
// app being run and the helper beside it, a daemon started from them the way
// systemd would answers this app, and approving and uninstalling act as the
// button says.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QTest>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "Zentrol/Alerts/AlertLogStore.h"
#include "Zentrol/Alerts/AlertNotifier.h"
#include "Zentrol/HelperClient/HelperConnection.h"
#include "Zentrol/HelperClient/HelperManager.h"
#include "Zentrol/Live/CommandLineToolInstaller.h"
#include "Zentrol/Settings/SettingsPanes.h"
#include "halvora/HalvoraButton.h"
#include "halvora/HalvoraLabel.h"
#include "platform/linux/ProcFiles.h"
#include "platform/linux/XdgAutostartLoginItem.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/MonitorFakes.h"
#include "tests/ui/SocketActivatedHelper.h"
#include "tests/ui/UiTestSupport.h"

namespace zentrol {
namespace {

namespace fs = std::filesystem;

std::string thisProgram() { return ProcFiles::link("/proc/self/exe").value_or(""); }
std::string builtHelper() { return std::string(ZENTROL_BUNDLE_OUTPUT) + "/MacOS/zentrol-helper"; }
// This user's name and primary group: root's, or a normal user's.
std::string ownName()
{
    const passwd* user = ::getpwuid(::getuid());
    return user ? user->pw_name : "root";
}
std::string ownGroup()
{
    const group* own = ::getgrgid(::getegid());
    return own ? own->gr_name : "root";
}

void script(const std::string& path, const std::string& text)
{
    test::writeFile(path, text);
    ::chmod(path.c_str(), 0755);
}

// The words of an ExecStart= line as systemd splits them.
std::vector<std::string> execStartWords(const std::string& unit)
{
    std::string line;
    std::istringstream in(unit);
    for (std::string l; std::getline(in, l);)
        if (l.starts_with("ExecStart=")) line = l.substr(10);
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, any = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted && c == '\\' && i + 1 < line.size()) {
            word += line[++i];
        } else if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if ((c == '%' || c == '$') && i + 1 < line.size() && line[i + 1] == c) {
            word += c;
            ++i;
        } else if (c == ' ' && !quoted) {
            if (any || !word.empty()) words.push_back(word);
            word.clear();
            any = false;
        } else {
            word += c;
        }
    }
    if (any || !word.empty()) words.push_back(word);
    return words;
}

// PATH, and the variables the stand-ins read, for the life of the value.
struct StandInMachine {
    test::TempDir dir;
    std::string units = dir.file("etc/systemd/system");
    std::string log = dir.file("commands.log");
    QByteArray savedPath = qgetenv("PATH");

    StandInMachine()
    {
        fs::create_directories(dir.file("bin"));
        // pkexec runs the line as root (this test is root, or the line is
        // run as its user); 126 is a dismissed prompt.
        script(dir.file("bin/pkexec"), "#!/bin/sh\n"
                                       "printf 'pkexec %s\\n' \"$1\" >> \"$STANDIN_LOG\"\n"
                                       "[ \"$STANDIN_PKEXEC\" = 126 ] && exit 126\n"
                                       "exec \"$@\"\n");
        // systemctl enables a socket unit as systemd does: a link in sockets.target.wants.
        script(dir.file("bin/systemctl"),
               "#!/bin/sh\n"
               "printf 'systemctl %s\\n' \"$*\" >> \"$STANDIN_LOG\"\n"
               "verb=$1; shift\n"
               "for u in \"$@\"; do case \"$verb:$u\" in\n"
               "  enable:*.socket) mkdir -p \"$STANDIN_UNITS/sockets.target.wants\" &&"
               " ln -sf \"$STANDIN_UNITS/$u\" \"$STANDIN_UNITS/sockets.target.wants/$u\";;\n"
               "  disable:*) rm -f \"$STANDIN_UNITS/sockets.target.wants/$u\";;\n"
               "esac; done\n");
        for (const char* tool : {"groupadd", "usermod"})
            script(dir.file(std::string("bin/") + tool),
                   std::string("#!/bin/sh\nprintf '") + tool + " %s\\n' \"$*\" >> \"$STANDIN_LOG\"\n");
        qputenv("PATH", QByteArray::fromStdString(dir.file("bin") + ":") + savedPath);
        qputenv("STANDIN_LOG", QByteArray::fromStdString(log));
        qputenv("STANDIN_UNITS", QByteArray::fromStdString(units));
        qunsetenv("STANDIN_PKEXEC");
    }
    ~StandInMachine()
    {
        qputenv("PATH", savedPath);
        qunsetenv("STANDIN_LOG");
        qunsetenv("STANDIN_UNITS");
        qunsetenv("STANDIN_PKEXEC");
    }
    std::string commands() const { return test::readFile(log); }
};

// A copy of the app: its Contents folder, with the units and the helper,
// and the program run as the app.
struct AppCopy {
    std::string contents = ZENTROL_BUNDLE_OUTPUT;
    std::string app = thisProgram();
    // Whoever built the test owns the build tree's copy.
    uint32_t owner = static_cast<uint32_t>(::getuid());
};

// The General pane over a helper manager of the app being run (this test
// program, with the built helper beside it in spirit, unless another copy
// is named) and the stand-in machine.
struct InstallRig {
    StandInMachine machine;
    test::MonitorRig monitor;
    XdgAutostartLoginItem loginItem{machine.dir.file("config"), "/opt/Zentrol.app/Contents/MacOS/Zentrol"};
    CommandLineToolInstaller tool{{machine.dir.file("tool"), machine.dir.file("home"), machine.dir.file("bin-local")},
                                  [](const std::string&) { return CommandLineToolInstaller::AdministratorResult{}; },
                                  [](bool) { return CommandLineToolInstaller::Choice::cancel; }};
    SystemdHelperService::Paths paths;
    SystemdHelperService service{paths, &SystemdHelperService::runWithPkexec};
    HelperConnection connection{{machine.dir.file("helper.sock"), builtHelper(), 0, &monitor.clock}};
    HelperManager manager{service, connection};
    SettingsContext context{*monitor.monitor, *monitor.timeline, monitor.settings, loginItem, tool,
                            machine.dir.path(), &manager};
    GeneralSettingsView pane{context};
    HalvoraButton* action = nullptr;

    explicit InstallRig(const AppCopy& copy = {})
        : paths{copy.contents + "/Library/systemd",
                copy.contents + "/MacOS/zentrol-helper",
                copy.app,
                machine.units,
                ownGroup(),  // a group this user is in, so no real group is made
                static_cast<uint32_t>(::getuid()),
                ownName(),
                copy.owner}
    {
        manager.start();
        pane.show();
        QTest::qWait(5);
        auto* progress = pane.findChild<QWidget*>(QStringLiteral("enhancedAccessProgress"));
        if (progress) action = progress->parentWidget()->findChild<HalvoraButton*>();
    }
    std::string installedService() const { return test::readFile(machine.units + "/zentrol-helper.service"); }
    // The pane light and dark, at 1x and 2x.
    void snapshots(const char* name)
    {
        for (bool dark : {false, true})
            for (qreal ratio : {1.0, 2.0}) {
                test::setEnvironment(&pane, dark);
                test::saveSnapshot(test::render(&pane, ratio), QStringLiteral("%1-%2-%3x.png")
                                                                   .arg(QLatin1String(name))
                                                                   .arg(dark ? "dark" : "light")
                                                                   .arg(ratio));
            }
    }
    bool shows(const QString& text) const
    {
        const auto labels = pane.findChildren<HalvoraLabel*>();
        return std::any_of(labels.begin(), labels.end(),
                           [&](HalvoraLabel* label) { return label->isVisible() && label->text() == text; });
    }
};

// A copy of the built bundle's programs and units in a fresh folder that
// only its maker may change.
struct BundleCopy {
    test::TempDir dir;
    std::string contents = dir.file("Zentrol.app/Contents");
    BundleCopy()
    {
        fs::create_directories(contents + "/MacOS");
        fs::create_directories(contents + "/Library/systemd");
        for (const char* unit : {"zentrol-helper.socket", "zentrol-helper.service"})
            fs::copy_file(std::string(ZENTROL_BUNDLE_OUTPUT) + "/Library/systemd/" + unit,
                          contents + "/Library/systemd/" + unit);
        for (const char* program : {"Zentrol", "zentrol-helper"})
            fs::copy_file(std::string(ZENTROL_BUNDLE_OUTPUT) + "/MacOS/" + program, contents + "/MacOS/" + program);
        ::chmod(dir.path().c_str(), 0755);
    }
    std::string app() const { return contents + "/MacOS/Zentrol"; }
    std::string helper() const { return contents + "/MacOS/zentrol-helper"; }
    AppCopy copy() const { return {contents, app(), 0}; }
};

const QString onlyRootsCopy = QStringLiteral(
    "The helper answers only a copy of Zentrol that only root can change. Install Zentrol with\n"
    "sudo cmake --install build/default --prefix /opt/zentrol\n"
    "and approve it from /opt/zentrol/Zentrol.app/Contents/MacOS/Zentrol.");

// The helper answers only a copy that only root can change, so a copy
// anyone else may change (a user's own build) is never installed: the pane
// says why, no prompt comes up, and units a copy installed before stay
// waiting for approval rather than showing a helper that never answers.
TEST(HelperInstall, ACopyOthersMayChangeGetsNoPromptAndThePaneSaysWhy)
{
    if (!fs::exists(builtHelper()) || !fs::exists(std::string(ZENTROL_BUNDLE_OUTPUT) + "/MacOS/Zentrol"))
        GTEST_SKIP() << "the app and the helper aren't built";
    const bool root = ::geteuid() == 0;
    // A normal user's copy is theirs anyway; root gives it to nobody.
    const auto giveAway = [root](const std::string& path) {
        if (root) {
            ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
        }
    };
    struct Case {
        const char* name;
        std::function<void(const BundleCopy&)> change;
    };
    const Case cases[] = {
        {"the app owned by its user", [&](const BundleCopy& c) { giveAway(c.app()); }},
        {"the helper owned by its user", [&](const BundleCopy& c) { giveAway(c.helper()); }},
        {"the app writable by its group", [](const BundleCopy& c) { ASSERT_EQ(::chmod(c.app().c_str(), 0775), 0); }},
        {"a folder above writable by everyone",
         [](const BundleCopy& c) { ASSERT_EQ(::chmod((c.contents + "/MacOS").c_str(), 0777), 0); }},
        {"a folder above owned by its user", [&](const BundleCopy& c) { giveAway(c.contents); }},
    };
    bool rendered = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BundleCopy copy;
        c.change(copy);
        InstallRig rig(copy.copy());
        ASSERT_NE(rig.action, nullptr);
        EXPECT_EQ(rig.manager.state(), HelperManager::State::notInstalled);
        rig.action->click();
        QTest::qWait(5);
        EXPECT_TRUE(rig.shows(onlyRootsCopy)) << "no visible sentence under the row";
        EXPECT_EQ(rig.machine.commands(), "") << "nothing is asked of pkexec";
        EXPECT_FALSE(fs::exists(rig.machine.units + "/zentrol-helper.service"));
        EXPECT_EQ(rig.manager.state(), HelperManager::State::notInstalled);

        // Units this copy installed before the helper asked for root's copy.
        fs::create_directories(rig.machine.units + "/sockets.target.wants");
        test::writeFile(rig.machine.units + "/zentrol-helper.socket", "[Socket]\n");
        test::writeFile(rig.machine.units + "/zentrol-helper.service", *rig.service.serviceUnit());
        fs::create_symlink(rig.machine.units + "/zentrol-helper.socket",
                           rig.machine.units + "/sockets.target.wants/zentrol-helper.socket");
        rig.pane.hide();
        rig.pane.show();
        QTest::qWait(5);
        EXPECT_EQ(rig.manager.state(), HelperManager::State::needsApproval);
        EXPECT_FALSE(rig.connection.isEnabled());
        EXPECT_EQ(rig.action->text(), QStringLiteral("Approve\u2026"));
        rig.action->click();
        QTest::qWait(5);
        EXPECT_TRUE(rig.shows(onlyRootsCopy)) << "no visible sentence under the row";
        EXPECT_EQ(rig.machine.commands(), "") << "nothing is asked of pkexec";
        EXPECT_EQ(rig.manager.state(), HelperManager::State::needsApproval);
        if (rendered) continue;
        rendered = true;
        rig.pane.resize(620, 720);
        rig.snapshots("settings-helper-copy-others-may-change");
    }
}

// A copy in a folder only root may change is installed and approved as
// before, /tmp's sticky folder above it notwithstanding.
TEST(HelperInstall, ACopyOnlyRootMayChangeIsApproved)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root can make a copy that only root may change";
    if (!fs::exists(builtHelper()) || !fs::exists(std::string(ZENTROL_BUNDLE_OUTPUT) + "/MacOS/Zentrol"))
        GTEST_SKIP() << "the app and the helper aren't built";
    BundleCopy copy;
    InstallRig rig(copy.copy());
    ASSERT_NE(rig.action, nullptr);
    rig.action->click();
    EXPECT_EQ(rig.manager.errorMessage(), std::nullopt);
    ASSERT_EQ(rig.manager.state(), HelperManager::State::enabled) << rig.machine.commands();
    EXPECT_EQ(execStartWords(rig.installedService()),
              (std::vector<std::string>{copy.helper(), "--app", copy.app(), "--group", "root"}));

    // Units of another copy: "Approve…" installs them for this one.
    std::string unit = rig.installedService();
    const std::string ours = "ExecStart=" + *SystemdHelperService::unitArgument(copy.helper());
    unit.replace(unit.find(ours), ours.size(), "ExecStart=\"/opt/Zentrol.app/Contents/MacOS/zentrol-helper\"");
    test::writeFile(rig.machine.units + "/zentrol-helper.service", unit);
    rig.pane.hide();
    rig.pane.show();
    QTest::qWait(5);
    ASSERT_EQ(rig.action->text(), QStringLiteral("Approve\u2026"));
    rig.action->click();
    EXPECT_EQ(rig.manager.errorMessage(), std::nullopt);
    EXPECT_EQ(rig.manager.state(), HelperManager::State::enabled) << rig.machine.commands();
    EXPECT_NE(rig.installedService().find(ours), std::string::npos);
}

TEST(HelperInstall, TheUnitsNameThisAppAndTheDaemonStartedFromThemAnswersIt)
{
    if (::geteuid() != 0) GTEST_SKIP() << "the daemon reads another user's counters only as root";
    if (!fs::exists(builtHelper())) GTEST_SKIP() << "the helper isn't built";
    InstallRig rig;
    ASSERT_NE(rig.action, nullptr);
    EXPECT_EQ(rig.manager.state(), HelperManager::State::notInstalled);
    EXPECT_EQ(rig.action->text(), QStringLiteral("Install\u2026"));

    rig.action->click();
    EXPECT_EQ(rig.manager.errorMessage(), std::nullopt);
    EXPECT_EQ(rig.manager.state(), HelperManager::State::enabled) << rig.machine.commands();
    EXPECT_EQ(rig.action->text(), QStringLiteral("Uninstall"));
    const std::string commands = rig.machine.commands();
    EXPECT_EQ(commands.rfind("pkexec /bin/sh\n", 0), 0u) << "one prompt first: " << commands;
    EXPECT_NE(commands.find("usermod -a -G root root\n"), std::string::npos) << commands;
    EXPECT_NE(commands.find("systemctl enable --now zentrol-helper.socket\n"), std::string::npos) << commands;

    // The service unit is the shipped one, started for this app.
    const std::string unit = rig.installedService();
    const auto words = execStartWords(unit);
    EXPECT_EQ(words, (std::vector<std::string>{builtHelper(), "--app", thisProgram(), "--group", test::ownGroupName()}))
        << unit;
    EXPECT_NE(unit.find("User=root\n"), std::string::npos) << unit;
    EXPECT_EQ(test::readFile(rig.machine.units + "/zentrol-helper.socket"),
              test::readFile(rig.paths.bundledUnits + "/zentrol-helper.socket"));
    struct stat s{};
    ASSERT_EQ(::stat((rig.machine.units + "/zentrol-helper.service").c_str(), &s), 0);
    EXPECT_EQ(s.st_mode & 0777, 0644u);

    // The daemon as the unit starts it admits this app.
    test::SocketActivated daemon(words, rig.machine.dir.file("helper.sock"), rig.machine.dir.file("helper.log"));
    test::OtherUsersProcess nobodys;
    ProcessSample restricted;
    restricted.pid = nobodys.pid();
    restricted.accessDenied = true;
    std::vector<ProcessSample> samples{restricted};
    size_t completed = 0;
    for (int i = 0; i < 100 && completed == 0; ++i) {
        completed = rig.connection.completeTaskCounters(samples);
        if (!completed) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            rig.monitor.clock.advance(31);
        }
    }
    EXPECT_EQ(completed, 1u) << test::readFile(rig.machine.dir.file("helper.log"));
}

// Units another copy of the app installed need approval: the button says
// so, and approving installs them for this copy.
TEST(HelperInstall, ApprovingInstallsTheUnitsForThisCopy)
{
    if (!fs::exists(builtHelper())) GTEST_SKIP() << "the helper isn't built";
    InstallRig rig;
    ASSERT_NE(rig.action, nullptr);
    rig.action->click();
    ASSERT_EQ(rig.manager.state(), HelperManager::State::enabled) << rig.machine.commands();
    std::string unit = rig.installedService();
    const std::string ours = "ExecStart=" + *SystemdHelperService::unitArgument(builtHelper());
    unit.replace(unit.find(ours), ours.size(), "ExecStart=\"/opt/Zentrol.app/Contents/MacOS/zentrol-helper\"");
    test::writeFile(rig.machine.units + "/zentrol-helper.service", unit);

    rig.pane.hide();
    rig.pane.show();  // the pane reads the state again when it comes up
    QTest::qWait(5);
    EXPECT_EQ(rig.manager.state(), HelperManager::State::needsApproval);
    EXPECT_TRUE(rig.action->isVisible());
    EXPECT_EQ(rig.action->text(), QStringLiteral("Approve\u2026"));
    rig.pane.resize(620, 720);
    rig.snapshots("settings-helper-needs-approval");

    // A dismissed prompt changes nothing and says nothing.
    qputenv("STANDIN_PKEXEC", "126");
    rig.action->click();
    EXPECT_EQ(rig.manager.state(), HelperManager::State::needsApproval);
    EXPECT_EQ(rig.manager.errorMessage(), std::nullopt);
    qunsetenv("STANDIN_PKEXEC");

    // Without pkexec nothing can be approved, and the pane says why, as
    // Uninstall does.
    {
        const QByteArray path = qgetenv("PATH");
        fs::rename(rig.machine.dir.file("bin/pkexec"), rig.machine.dir.file("pkexec.away"));
        qputenv("PATH", QByteArray::fromStdString(rig.machine.dir.file("bin")));
        rig.action->click();
        qputenv("PATH", path);
        fs::rename(rig.machine.dir.file("pkexec.away"), rig.machine.dir.file("bin/pkexec"));
        EXPECT_EQ(rig.manager.state(), HelperManager::State::needsApproval);
        QTest::qWait(5);
        const auto labels = rig.pane.findChildren<HalvoraLabel*>();
        const bool shown = std::any_of(labels.begin(), labels.end(), [](HalvoraLabel* label) {
            return label->isVisible() && label->text() == QStringLiteral("pkexec isn't available.");
        });
        EXPECT_TRUE(shown) << "no visible \"pkexec isn't available.\" under the row";
        rig.snapshots("settings-helper-approve-without-pkexec");
    }

    rig.action->click();
    EXPECT_EQ(rig.manager.state(), HelperManager::State::enabled) << rig.machine.commands();
    EXPECT_EQ(rig.manager.errorMessage(), std::nullopt);
    EXPECT_NE(rig.installedService().find(ours), std::string::npos);
}

TEST(HelperInstall, UninstallingTakesTheUnitsAway)
{
    if (!fs::exists(builtHelper())) GTEST_SKIP() << "the helper isn't built";
    InstallRig rig;
    ASSERT_NE(rig.action, nullptr);
    rig.action->click();
    ASSERT_EQ(rig.manager.state(), HelperManager::State::enabled) << rig.machine.commands();

    rig.action->click();  // "Uninstall": no helper answers here, so it goes on at once
    EXPECT_TRUE(QTest::qWaitFor([&] { return !rig.manager.isWorking(); }, 10000));
    EXPECT_EQ(rig.manager.state(), HelperManager::State::notInstalled) << rig.machine.commands();
    EXPECT_EQ(rig.action->text(), QStringLiteral("Install\u2026"));
    EXPECT_NE(rig.machine.commands().find("systemctl disable --now zentrol-helper.socket zentrol-helper.service\n"),
              std::string::npos)
        << rig.machine.commands();
    EXPECT_FALSE(fs::exists(rig.machine.units + "/zentrol-helper.service"));
    EXPECT_FALSE(fs::exists(rig.machine.units + "/zentrol-helper.socket"));
    EXPECT_FALSE(rig.connection.isEnabled());
}

}  // namespace
}  // namespace zentrol
