// Installing the helper from the General settings, through stand-ins of
// pkexec, systemctl and the group tools first on PATH: the units name the
// app being run and the helper beside it, a daemon started from them the way
// systemd would answers this app, and approving and uninstalling act as the
// button says.
#include <gtest/gtest.h>

#include <fcntl.h>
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

// The General pane over a helper manager of the app being run (this test
// program, with the built helper beside it in spirit) and the stand-in machine.
struct InstallRig {
    StandInMachine machine;
    test::MonitorRig monitor;
    XdgAutostartLoginItem loginItem{machine.dir.file("config"), "/opt/Zentrol.app/Contents/MacOS/Zentrol"};
    CommandLineToolInstaller tool{{machine.dir.file("tool"), machine.dir.file("home"), machine.dir.file("bin-local")},
                                  [](const std::string&) { return CommandLineToolInstaller::AdministratorResult{}; },
                                  [](bool) { return CommandLineToolInstaller::Choice::cancel; }};
    SystemdHelperService::Paths paths{std::string(ZENTROL_BUNDLE_OUTPUT) + "/Library/systemd",
                                      builtHelper(),
                                      thisProgram(),
                                      machine.units,
                                      test::ownGroupName(),  // a group the user is in, so no real group is made
                                      static_cast<uint32_t>(::getuid()),
                                      test::ownUserName()};
    SystemdHelperService service{paths, &SystemdHelperService::runWithPkexec};
    HelperConnection connection{{machine.dir.file("helper.sock"), builtHelper(), 0, &monitor.clock}};
    HelperManager manager{service, connection};
    SettingsContext context{*monitor.monitor, *monitor.timeline, monitor.settings, loginItem, tool,
                            machine.dir.path(), &manager};
    GeneralSettingsView pane{context};
    HalvoraButton* action = nullptr;

    InstallRig()
    {
        manager.start();
        pane.show();
        QTest::qWait(5);
        auto* progress = pane.findChild<QWidget*>(QStringLiteral("enhancedAccessProgress"));
        if (progress) action = progress->parentWidget()->findChild<HalvoraButton*>();
    }
    std::string installedService() const { return test::readFile(machine.units + "/zentrol-helper.service"); }
};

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
    for (bool dark : {false, true})
        for (qreal ratio : {1.0, 2.0}) {
            test::setEnvironment(&rig.pane, dark);
            test::saveSnapshot(test::render(&rig.pane, ratio),
                               QStringLiteral("settings-helper-needs-approval-%1-%2x.png").arg(dark ? "dark" : "light").arg(ratio));
        }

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
        for (bool dark : {false, true})
            for (qreal ratio : {1.0, 2.0}) {
                test::setEnvironment(&rig.pane, dark);
                test::saveSnapshot(test::render(&rig.pane, ratio),
                                   QStringLiteral("settings-helper-approve-without-pkexec-%1-%2x.png")
                                       .arg(dark ? "dark" : "light")
                                       .arg(ratio));
            }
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
