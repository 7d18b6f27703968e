// The process inspector: confirmed requests that really reach (or refuse to
// reach) child processes, the texts and report it shows, and the pane that
// picks the detail for the selection.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QThreadPool>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <ctime>
#include <fstream>
#include <thread>

#include "MonitorFakes.h"
#include "UiTestSupport.h"
#include "Zentrol/Hardware/KeepingAwakeViews.h"
#include "Zentrol/Hardware/PowerAssertionStore.h"
#include "Zentrol/Inspector/InspectorSections.h"
#include "Zentrol/Inspector/InspectorView.h"
#include "Zentrol/Live/ZentrolNavigation.h"
#include "core/process/CodeSignatureSummary.h"
#include "halvora/HalvoraButton.h"
#include "platform/linux/LinuxProcessReader.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Found.h"
#include "zentrol/platform/LiveProcessIdentity.h"

namespace zentrol {
namespace {

// Lets the monitor's loop run to its next sample and answers it with `rows`.
void nextTick(test::MonitorRig& rig, std::vector<ProcessRow> rows, double cpu = 0.2)
{
    while (rig.source->pending.empty() && rig.sleeper.fire(&rig.clock)) {
    }
    while (!rig.source->pending.empty()) rig.answer(cpu, rows);
}

// A child process of this test that is reaped when the test ends.
struct Child {
    pid_t pid = -1;
    explicit Child(std::vector<std::string> argv = {"sleep", "300"})
    {
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        pid = test::forkOnALastingThread([&] {
            ::execvp(args[0], args.data());
            ::_exit(127);
        });
        EXPECT_GT(pid, 0);
        // Wait for the exec, so the kernel's name is the program's.
        for (int i = 0; i < 200; ++i) {
            const auto identity = LiveProcessIdentity::read(pid);
            if (identity && identity->name == argv[0].substr(0, 15)) break;
            ::usleep(5000);
        }
    }
    ~Child()
    {
        if (pid > 0 && !reaped) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    // How the child ended: the signal that stopped it, 0 when still running.
    int endedBySignal(int waitMs = 3000)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < waitMs) {
            int status = 0;
            const pid_t r = ::waitpid(pid, &status, WNOHANG);
            if (r == pid) {
                reaped = true;
                return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
            }
            ::usleep(5000);
        }
        return 0;
    }
    char state() const
    {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        const auto close = line.rfind(')');
        return close == std::string::npos || close + 2 >= line.size() ? '?' : line[close + 2];
    }
    ProcessRow row() const { return rowOf(pid); }
    // A row for a process of this test, as the sampler would list it.
    static ProcessRow rowOf(pid_t pid)
    {
        ProcessRow row;
        const auto identity = LiveProcessIdentity::read(pid);
        row.sample.pid = pid;
        row.sample.ppid = ::getpid();
        row.sample.name = identity ? identity->name : "sleep";
        row.sample.path = identity ? identity->path : std::nullopt;
        row.sample.uid = ::getuid();
        row.sample.userName = "tester";
        row.sample.startTime = identity ? identity->startTime : std::nullopt;
        row.sample.cpuTimeNs = 1000;
        row.cpuPercent = 0;
        return row;
    }
    bool reaped = false;
};

SignalEnvironment plainEnvironment()
{
    SignalEnvironment env;
    env.currentUID = ::getuid();
    env.ownPID = ::getpid();
    return env;
}

PendingSignal requestFor(const Child& child, PendingSignal::Kind kind)
{
    return PendingSignal::forRow(child.row(), kind);
}

TEST(InspectorSignals, QuitSendsTermAndForceQuitSendsKill)
{
    Child quit;
    EXPECT_EQ(SignalActions::perform(requestFor(quit, PendingSignal::Kind::quit), plainEnvironment()), std::nullopt);
    EXPECT_EQ(quit.endedBySignal(), SIGTERM);

    Child force;
    EXPECT_EQ(SignalActions::perform(requestFor(force, PendingSignal::Kind::forceQuit), plainEnvironment()), std::nullopt);
    EXPECT_EQ(force.endedBySignal(), SIGKILL);
}

TEST(InspectorSignals, RefusesAPidNowNamingAnotherProcessOrWithoutAStartTime)
{
    Child child;
    auto reused = requestFor(child, PendingSignal::Kind::forceQuit);
    reused.startTime = reused.startTime->addingTimeInterval(-5);  // the process the user saw started earlier
    EXPECT_EQ(SignalActions::perform(reused, plainEnvironment()),
              "The process has exited, and its PID now belongs to another process.");
    auto unknown = requestFor(child, PendingSignal::Kind::forceQuit);
    unknown.startTime.reset();
    EXPECT_TRUE(SignalActions::perform(unknown, plainEnvironment()).has_value());
    auto signal = requestFor(child, PendingSignal::Kind::signal);
    signal.startTime = signal.startTime->addingTimeInterval(1);
    EXPECT_TRUE(SignalActions::perform(signal, plainEnvironment()).has_value());
    EXPECT_EQ(child.endedBySignal(300), 0) << "nothing may reach the child";
}

TEST(InspectorSignals, MembersAreCountedWhenTheyFailAndSkippedWhenUnproven)
{
    Child app, helperA, helperB, unproven;
    auto env = plainEnvironment();
    // The kernel won't refuse this root test a signal on demand: the two
    // helpers' sends fail through a stand-in sender, the app's goes through.
    env.send = [&](int signal, const SignalTarget& target) -> Expected<void, std::string> {
        if (target.pid == helperA.pid || target.pid == helperB.pid) return Unexpected{std::string("refused")};
        return sendSignal(signal, target);
    };
    auto request = *PendingSignal::quit(app.pid, "App", {app.row(), helperA.row(), helperB.row(), unproven.row()}, false);
    request.members.back().startTime.reset();
    EXPECT_EQ(SignalActions::perform(request, env), "2 processes couldn't be signalled.");
    EXPECT_EQ(app.endedBySignal(), SIGTERM);
    EXPECT_EQ(unproven.endedBySignal(300), 0) << "a member without a start time is never signalled";

    Child one, failing;
    env.send = [&](int signal, const SignalTarget& target) -> Expected<void, std::string> {
        if (target.pid == failing.pid) return Unexpected{std::string("refused")};
        return sendSignal(signal, target);
    };
    EXPECT_EQ(SignalActions::perform(*PendingSignal::quit(one.pid, "One", {one.row(), failing.row()}, true), env),
              "1 process couldn't be signalled.");
    EXPECT_EQ(one.endedBySignal(), SIGKILL);
}

// --- An app asked to quit, and the watch that follows it ----------------------

// A desktop app (the first child) with two helper processes, on a monitor
// whose desktop lists the app; a quit is filed as the views file it and
// confirmed. The watch runs on short timings.
struct AppQuitRig {
    Child app, helper, other;
    test::MonitorRig rig{{}, nullptr, nullptr, ::getuid()};
    QWidget owner;
    SignalConfirmation confirmation{*rig.monitor, &owner};

    AppQuitRig()
    {
        rig.apps.apps = {RunningApplication{app.pid, "Editor", RunningApplication::ActivationPolicy::regular, {}, {}}};
        nextTick(rig, {app.row(), helper.row(), other.row()});
        confirmation.setEnvironmentHook([](SignalEnvironment& env) { env.watchTiming = {20, 600, 150}; });
    }
    void quit(bool force)
    {
        confirmation.request(*quitRequest(*rig.monitor, app.pid, "Editor", {app.row(), helper.row(), other.row()}, force));
        confirmation.confirm();
    }
    static ConfirmationAlert* offer()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* alert = qobject_cast<ConfirmationAlert*>(w); alert && alert->isVisible() &&
                                                                   alert->title() == QuitWatch::offerTitle("Editor"))
                return alert;
        return nullptr;
    }
};

TEST(QuitWatch, AnAppThatQuitsHasItsHelpersAskedToQuitAfterIt)
{
    AppQuitRig r;
    r.quit(false);
    EXPECT_EQ(r.confirmation.errorMessage(), std::nullopt);
    EXPECT_EQ(r.rig.apps.terminated, std::vector<int32_t>{r.app.pid}) << "the app is asked, not signalled";
    EXPECT_EQ(r.helper.endedBySignal(100), 0) << "its helpers wait for it";
    // The app saves and quits by itself.
    ::kill(r.app.pid, SIGTERM);
    EXPECT_EQ(r.app.endedBySignal(), SIGTERM);
    ASSERT_TRUE(test::waitUntil([&] { return r.helper.state() != 'S' && r.other.state() != 'S'; }));
    EXPECT_EQ(r.helper.endedBySignal(), SIGTERM);
    EXPECT_EQ(r.other.endedBySignal(), SIGTERM);
    EXPECT_EQ(AppQuitRig::offer(), nullptr) << "no offer for an app that quit";
}

TEST(QuitWatch, AnAppStillRunningIsOfferedForceQuitWhichEndsItAndItsHelpers)
{
    AppQuitRig r;
    r.quit(false);
    ASSERT_TRUE(test::waitUntil([] { return AppQuitRig::offer() != nullptr; }));
    ConfirmationAlert* offer = AppQuitRig::offer();
    EXPECT_EQ(offer->message(), QuitWatch::offerMessage());
    ASSERT_EQ(offer->buttonCount(), 2);
    EXPECT_EQ(offer->buttonTitle(0), "Wait");
    EXPECT_EQ(offer->buttonTitle(1), "Force Quit");
    EXPECT_TRUE(offer->isDestructive(1));
    // Drawn as the kit's red destructive button, not the accent default.
    auto* wait = offer->findChild<HalvoraButton*>("alertButton0");
    auto* force = offer->findChild<HalvoraButton*>("alertButton1");
    ASSERT_TRUE(wait && force);
    EXPECT_EQ(wait->text(), "Wait");
    EXPECT_EQ(wait->kind(), HalvoraButton::Kind::quiet);
    EXPECT_EQ(force->text(), "Force Quit");
    EXPECT_EQ(force->kind(), HalvoraButton::Kind::destructive);
    EXPECT_EQ(force->look().fill, wait->look().fill);
    EXPECT_NE(force->look().text, wait->look().text);
    test::renderLooks(offer, "quit-watch-offer");
    offer->press(1);
    EXPECT_EQ(r.app.endedBySignal(), SIGKILL);
    EXPECT_EQ(r.helper.endedBySignal(), SIGKILL);
    EXPECT_EQ(r.other.endedBySignal(), SIGKILL);
}

TEST(QuitWatch, WaitLeavesTheAppAndStartsNoNewWatch)
{
    AppQuitRig r;
    r.quit(false);
    ASSERT_TRUE(test::waitUntil([] { return AppQuitRig::offer() != nullptr; }));
    AppQuitRig::offer()->press(0);
    // Longer than a second watch would take to offer again.
    EXPECT_FALSE(test::waitUntil([] { return AppQuitRig::offer() != nullptr; }, 1500));
    EXPECT_EQ(r.app.endedBySignal(100), 0);
    EXPECT_EQ(r.helper.endedBySignal(100), 0);
}

// Return in the offer means Wait: Force Quit, the answer nobody asked for,
// is only clicked or reached with Tab.
TEST(QuitWatch, ReturnInTheOfferWaitsAndLeavesTheAppRunning)
{
    AppQuitRig r;
    r.quit(false);
    ASSERT_TRUE(test::waitUntil([] { return AppQuitRig::offer() != nullptr; }));
    ConfirmationAlert* offer = AppQuitRig::offer();
    EXPECT_EQ(offer->buttonTitle(offer->returnButton()), "Wait");
    QWidget* focused = offer->focusWidget();
    ASSERT_TRUE(focused);
    EXPECT_EQ(qobject_cast<HalvoraButton*>(focused)->text(), "Wait");
    QTest::keyClick(focused, Qt::Key_Return);
    EXPECT_TRUE(test::waitUntil([] { return AppQuitRig::offer() == nullptr; })) << "Return answered the offer";
    EXPECT_EQ(r.app.endedBySignal(300), 0) << "the app still runs";
    EXPECT_EQ(r.helper.endedBySignal(100), 0);
    EXPECT_EQ(r.other.endedBySignal(100), 0);
}

// The fault: an app that refused the polite request still had SIGTERM sent
// to its helpers, quitting half of it.
TEST(QuitWatch, AnAppThatRefusesKeepsItsHelpers)
{
    AppQuitRig r;
    r.rig.apps.accepts = false;
    r.quit(false);
    EXPECT_EQ(r.confirmation.errorMessage(), "“Editor” didn't accept the request to quit. Try Force Quit.");
    EXPECT_EQ(r.helper.endedBySignal(300), 0);
    EXPECT_EQ(r.other.endedBySignal(100), 0);
    EXPECT_EQ(r.app.endedBySignal(100), 0);
    EXPECT_EQ(AppQuitRig::offer(), nullptr) << "nothing to watch";

    // Force Quit from there ends the app and its helpers at once.
    r.confirmation.dismissError();
    r.quit(true);
    EXPECT_EQ(r.confirmation.errorMessage(), std::nullopt);
    EXPECT_EQ(r.app.endedBySignal(), SIGKILL);
    EXPECT_EQ(r.helper.endedBySignal(), SIGKILL);
}

TEST(InspectorSignals, RequestTextsFollowTheKind)
{
    PendingSignal r;
    r.pid = 812;
    r.name = "node";
    r.kind = PendingSignal::Kind::quit;
    EXPECT_EQ(r.title(), "Quit “node”?");
    EXPECT_EQ(r.message(), "Zentrol sends SIGTERM to PID 812, asking it to exit cleanly.");
    r.members = {{1, "a", std::nullopt, 300}, {2, "b", std::nullopt, 900}, {3, "c", std::nullopt, std::nullopt}};
    EXPECT_EQ(r.message(), "4 processes will close. The heaviest: b (900 B), a (300 B).");
    r.kind = PendingSignal::Kind::signal;
    r.signal = ProcessSignal::info;
    EXPECT_FALSE(r.isDestructive());
    EXPECT_EQ(r.confirmTitle(), "Send INFO");
    EXPECT_EQ(r.id(), "812-signal-info");
}

// --- The detail on a monitor ----------------------------------------------

ProcessDetailLoader::Readers instantReaders(InspectorDetails details = {}, InspectorV3Facts facts = {})
{
    return {[details](const InspectorDetailsRequest&) { return details; },
            [](InspectorDetails previous, const InspectorDetailsRequest&) { return previous; },
            [facts](const InspectorDetailsRequest&) { return facts; },
            [](const InspectorDetailsRequest&) { return std::optional<CPUTimeSplit>(); }};
}

void settle()
{
    for (int i = 0; i < 20; ++i) {
        QThreadPool::globalInstance()->waitForDone(2000);
        QCoreApplication::processEvents();
    }
}

TEST(InspectorDetail, ButtonsSuspendResumeAndQuitARealChild)
{
    Child child;
    test::MonitorRig rig({}, nullptr, nullptr, ::getuid());
    nextTick(rig, {child.row()});
    ZentrolNavigation navigation;
    InspectorView view(*rig.monitor, navigation);
    view.setReaders(instantReaders());
    navigation.setSelection(child.pid);
    settle();
    ASSERT_EQ(view.content(), InspectorView::Content::process);
    auto* detail = view.processDetail();

    detail->requestSignal(PendingSignal::Kind::suspend);
    ASSERT_TRUE(detail->confirmation().pending());
    detail->confirmation().confirm();
    EXPECT_EQ(detail->confirmation().errorMessage(), std::nullopt);
    for (int i = 0; i < 200 && child.state() != 'T'; ++i) ::usleep(5000);
    EXPECT_EQ(child.state(), 'T');
    settle();
    EXPECT_NE(detail->findChild<QWidget*>("suspendedMark"), nullptr);
    EXPECT_NE(detail->findChild<QWidget*>("resume"), nullptr);

    detail->requestSignal(PendingSignal::Kind::resume);
    detail->confirmation().confirm();
    EXPECT_EQ(detail->confirmation().errorMessage(), std::nullopt);
    EXPECT_NE(child.state(), 'T');

    // A request filed and then replaced: only the last one is carried out.
    detail->requestSignal(PendingSignal::Kind::forceQuit);
    detail->requestSignal(PendingSignal::Kind::quit);
    EXPECT_EQ(detail->confirmation().pending()->kind, PendingSignal::Kind::quit);
    detail->confirmation().confirm();
    EXPECT_EQ(child.endedBySignal(), SIGTERM);
    rig.monitor.reset();
}

TEST(InspectorDetail, PreventsSleepChipFollowsTheProcessAssertions)
{
    Child child;
    test::MonitorRig rig({}, nullptr, nullptr, ::getuid());
    nextTick(rig, {child.row()});
    PowerAssertionStore& store = PowerAssertionStore::shared();
    const auto systemSleep = [](int32_t pid) {
        return PowerAssertion{pid, "PreventUserIdleSystemSleep", PowerAssertionEffect::preventsSystemSleep, "Backup", {}};
    };
    {
        // A chip made for a holder before it has a parent must not open as a window.
        PowerAssertionStore local([] { return std::vector<PowerAssertion>{}; });
        local.apply({systemSleep(child.pid)});
        PreventsSleepChip loose(local, child.pid);
        EXPECT_FALSE(loose.isVisible());
    }
    store.apply({systemSleep(child.pid)});
    ZentrolNavigation navigation;
    InspectorView view(*rig.monitor, navigation);
    view.setReaders(instantReaders());
    view.resize(420, 800);
    view.show();
    navigation.setSelection(child.pid);
    settle();
    ASSERT_EQ(view.content(), InspectorView::Content::process);
    auto* chip = view.processDetail()->findChild<QWidget*>("preventsSleep");
    ASSERT_TRUE(chip);
    EXPECT_FALSE(chip->isWindow());

    // The inspector keeps the store reading (nothing holds one on this
    // machine), so each case is applied and looked at before events run.
    store.apply({systemSleep(child.pid),
                 {child.pid, "PreventUserIdleDisplaySleep", PowerAssertionEffect::preventsDisplaySleep, "Video", {}}});
    EXPECT_TRUE(chip->isVisible());
    EXPECT_EQ(chip->toolTip(), "Prevents display sleep") << "the stronger of the two effects";
    store.apply({});
    EXPECT_FALSE(chip->isVisible()) << "released: no chip";
    store.apply({systemSleep(child.pid)});
    EXPECT_TRUE(chip->isVisible());
    EXPECT_EQ(chip->toolTip(), "Prevents system sleep");
    store.apply({systemSleep(child.pid + 1)});
    EXPECT_FALSE(chip->isVisible()) << "another process's assertion is not this one's";
    store.apply({});
    view.hide();
    rig.monitor.reset();
}

TEST(InspectorDetail, RequestsCarryTheStartTimeOfTheRowTheUserSaw)
{
    Child child;
    test::MonitorRig rig;
    ProcessRow seen = child.row();
    seen.sample.startTime = seen.sample.startTime->addingTimeInterval(-30);  // an earlier process with this pid
    nextTick(rig, {seen});
    ZentrolNavigation navigation;
    InspectorView view(*rig.monitor, navigation);
    view.setReaders(instantReaders());
    navigation.setSelection(child.pid);
    settle();
    auto* detail = view.processDetail();
    detail->requestSignal(PendingSignal::Kind::forceQuit);
    EXPECT_EQ(detail->confirmation().pending()->startTime, seen.sample.startTime);
    detail->confirmation().confirm();
    EXPECT_EQ(detail->confirmation().errorMessage(),
              "The process has exited, and its PID now belongs to another process.");
    EXPECT_EQ(child.endedBySignal(300), 0);
    rig.monitor.reset();
}

TEST(InspectorDetail, SendSignalMenuFilesOneSignalAndExplainsWhatItCannotSend)
{
    Child child;
    test::MonitorRig rig({}, nullptr, nullptr, ::getuid());
    QWidget owner;
    std::optional<PendingSignal> filed;
    QMenu* menu = makeSendSignalMenu(child.row(), *rig.monitor, [&](PendingSignal r) { filed = r; }, &owner);
    const auto actions = menu->actions();
    ASSERT_EQ(actions.size(), 7);
    EXPECT_EQ(actions[0]->text(), "Hangup (HUP)…");
    EXPECT_FALSE(actions[6]->isEnabled()) << "this system has no SIGINFO";
    EXPECT_EQ(actions[6]->toolTip(), "This system has no SIGINFO, so Information Request can’t be sent.");
    actions[4]->trigger();  // USR1
    ASSERT_TRUE(filed);
    EXPECT_EQ(filed->signal, ProcessSignal::user1);
    EXPECT_EQ(SignalActions::perform(*filed, plainEnvironment()), std::nullopt);
    EXPECT_EQ(child.endedBySignal(), SIGUSR1);

    ProcessRow init;
    init.sample.pid = 1;
    init.sample.name = "systemd";
    QMenu* refused = makeSendSignalMenu(init, *rig.monitor, [](PendingSignal) {}, &owner);
    EXPECT_FALSE(refused->isEnabled());
    EXPECT_EQ(refused->toolTip(), "systemd is part of the operating system.");
}

// --- Texts -----------------------------------------------------------------

std::vector<ProcessRow> chain(int length)
{
    std::vector<ProcessRow> rows;
    for (int i = 1; i <= length + 1; ++i) {
        ProcessRow row;
        row.sample.pid = 100 + i;
        row.sample.ppid = i == 1 ? 0 : 100 + i - 1;
        row.sample.name = "p" + std::to_string(i);
        rows.push_back(row);
    }
    return rows;
}

TEST(InspectorTexts, SevenAncestorsShowTheFiveNearest)
{
    const auto rows = chain(7);
    const auto links = InspectorTexts::ancestorLinks(rows.back().sample.pid, rows);
    ASSERT_EQ(links.size(), 5u);
    EXPECT_EQ(links.front().label, "↳ p3 (103)");
    EXPECT_EQ(links.back().label, "        ↳ p7 (107)");
    EXPECT_EQ(links.back().pid, 107);
    EXPECT_TRUE(InspectorTexts::ancestorLinks(999, rows).empty());
}

TEST(InspectorTexts, BareProcessCSVHasFourteenFieldsWithAMarkAndCRLF)
{
    ProcessRow row;
    row.sample.pid = 4321;
    row.sample.ppid = 1;
    row.sample.name = "worker";
    row.sample.userName = "ann";
    row.sample.uid = 501;
    const auto report = InspectorTexts::report(row, {}, {}, {}, Date::fromTimeIntervalSince1970(1'750'000'000));
    ASSERT_EQ(report.fields.size(), 14u);
    EXPECT_EQ(report.fields.back().name, "Open files");
    EXPECT_EQ(report.fields[12].value, "—") << "no start time";
    const std::string bytes = InspectorTexts::csvFileBytes(report);
    EXPECT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_EQ(bytes.substr(3, 13), "Field,Value\r\n");
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
    EXPECT_EQ(InspectorTexts::csvFileName(row), "worker 4321.csv");
}

TEST(InspectorTexts, ReportAddsTheGroupsThatArePresent)
{
    ProcessRow row;
    row.sample.pid = 10;
    row.sample.name = "app";
    InspectorDetails details;
    CodeSignatureSummary signature;
    signature.status = CodeSignatureSummary::Status::adHoc;
    signature.entitlementKeys = {"com.apple.security.app-sandbox", "x.y"};
    details.signature = signature;
    details.ports = {ListeningSocket{10, "app", 3000, SocketProtocol::tcp, "*", false}};
    InspectorV3Facts facts;
    facts.cpuTime = CPUTimeSplit(3725.5, 0);
    facts.bundle = BundleVersionInfo(std::nullopt, "2.1", "310");
    ProcessRow child;
    child.sample.pid = 11;
    child.sample.ppid = 10;
    child.sample.name = "kid";
    const auto report = InspectorTexts::report(row, details, facts, {row, child}, Date::fromTimeIntervalSince1970(0));
    std::vector<std::string> names;
    for (const auto& f : report.fields) names.push_back(f.name);
    const std::vector<std::string> tail{"Signed by", "Team ID", "Identifier", "Hardened runtime", "Sandboxed", "CPU time",
                                        "CPU time (user)", "CPU time (system)", "Version", "Children", "Entitlements",
                                        "Listening", "Open files"};
    EXPECT_EQ(std::vector<std::string>(names.begin() + 13, names.end()), tail);
    EXPECT_EQ(report.fields[18].value, "1:02:05.50");
    EXPECT_EQ(report.fields[22].value, "kid (11)");
    EXPECT_EQ(report.fields[24].value, "*:3000");
}

TEST(InspectorTexts, SummariesCountAndName)
{
    EXPECT_EQ(InspectorTexts::entitlementSummary({"x.one"}), "1 entitlement");
    EXPECT_EQ(InspectorTexts::openFilesSummary({{1, OpenFileKind::socket, "a"},
                                                {2, OpenFileKind::file, "b"},
                                                {3, OpenFileKind::directory, "c"},
                                                {4, OpenFileKind::directory, "d"}}),
              "1 file · 2 directories · 1 socket");
    EXPECT_EQ(InspectorTexts::openFilesHeader(std::nullopt, false), "…");
    EXPECT_EQ(InspectorTexts::openFilesHeader(std::nullopt, true), "—");
    EXPECT_EQ(InspectorTexts::openFilesHeader(600, true), "600 open");
    EXPECT_EQ(InspectorTexts::moreText(81, 80), "+ 1 more");
    EXPECT_EQ(InspectorTexts::moreText(80, 80), std::nullopt);
    const auto [user, system] = InspectorTexts::cpuTimeLegend(CPUTimeSplit(0, 0));
    EXPECT_EQ(user, "User 0.00s · —");
    EXPECT_EQ(system, "System 0.00s · —");
    EXPECT_EQ(InspectorTexts::portChipText({1, "x", 53, SocketProtocol::udp, "127.0.0.1", false}), "UDP 127.0.0.1:53");
}

TEST(InspectorSections, ThirteenChildrenShowTwelveRowsAndOneMore)
{
    for (const int count : {12, 13}) {
        SCOPED_TRACE(count);
        std::vector<ProcessRow> children;
        for (int i = 0; i < count; ++i) {
            ProcessRow row;
            row.sample.pid = 200 + i;
            row.sample.name = "child";
            children.push_back(row);
        }
        std::vector<int32_t> selected;
        ChildrenSection section(children, [&](int32_t pid) { selected.push_back(pid); });
        EXPECT_EQ(section.rowCount(), 12);
        EXPECT_EQ(section.moreText(), count == 13 ? "+ 1 more" : "");
        EXPECT_EQ(section.title(), QString("%1 child processes").arg(count));
        section.findChild<QAbstractButton*>("child-203")->click();
        EXPECT_EQ(selected, std::vector<int32_t>{203});
    }
}

TEST(InspectorSections, InfoPlistShowsABinaryPlistAsXMLAndSaysWhenThereIsNone)
{
    const std::string fixtures = ZENTROL_FIXTURES_DIR "/bundles";
    InfoPlistSheet binary("Binary.app", QString::fromStdString(fixtures + "/Binary.app"));
    EXPECT_EQ(binary.bodyText(), "Loading…");
    settle();
    ASSERT_TRUE(binary.loaded());
    EXPECT_TRUE(binary.bodyText().startsWith("<?xml"));
    EXPECT_TRUE(binary.bodyText().contains("<string>com.example.binary</string>"));
    InfoPlistSheet missing("Empty.app", QString::fromStdString(fixtures + "/Empty.app"));
    settle();
    EXPECT_EQ(missing.bodyText(), "This bundle has no readable Info.plist.");
}

// Return presses "Done" (the sheet's default), with the focus on the sheet or
// in the text; Escape still dismisses it.
TEST(InspectorSections, ReturnInTheInfoPlistSheetPressesDone)
{
    const std::string fixtures = ZENTROL_FIXTURES_DIR "/bundles";
    struct Case {
        const char* name;
        Qt::Key key;
        bool inText;
        QDialog::DialogCode result;
    };
    const Case cases[] = {{"Return on the sheet", Qt::Key_Return, false, QDialog::Accepted},
                          {"Return in the text", Qt::Key_Return, true, QDialog::Accepted},
                          {"Enter on the keypad", Qt::Key_Enter, false, QDialog::Accepted},
                          {"Escape", Qt::Key_Escape, true, QDialog::Rejected}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        test::activate(&window);
        auto* sheet = new InfoPlistSheet("Binary.app", QString::fromStdString(fixtures + "/Binary.app"), &window);
        sheet->open();
        settle();
        ASSERT_TRUE(sheet->loaded());
        QWidget* target = sheet;
        if (c.inText) {
            target = sheet->findChild<QWidget*>("plistText");
            ASSERT_TRUE(target);
            target->setFocus();
        }
        QTest::keyClick(target, c.key);
        EXPECT_FALSE(sheet->isVisible());
        EXPECT_EQ(sheet->result(), c.result);
    }
}

// --- The pane --------------------------------------------------------------

TEST(InspectorShell, ChoosesTheContentAndStaysOnTheProcessItWasOpenedOn)
{
    test::MonitorRig rig;
    ProcessRow row;
    row.sample.pid = 700;
    row.sample.name = "first";
    row.sample.startTime = Date::fromTimeIntervalSince1970(1000);
    rig.monitor->setSurface("main", true);
    nextTick(rig, {row});
    ZentrolNavigation navigation;
    InspectorView view(*rig.monitor, navigation);
    view.setReaders(instantReaders());
    view.show();  // off screen, it would wait for the next tick it sees
    EXPECT_EQ(view.content(), InspectorView::Content::noSelection);
    navigation.setSelection(-5);
    EXPECT_EQ(view.content(), InspectorView::Content::appNotShown);
    navigation.setSelection(42);
    EXPECT_EQ(view.content(), InspectorView::Content::processExited);
    navigation.setSelection(700);
    ASSERT_EQ(view.content(), InspectorView::Content::process);
    QPointer<ProcessDetailView> first = view.processDetail();

    // The same process on the next sample keeps its detail …
    nextTick(rig, {row});
    EXPECT_EQ(view.processDetail(), first.data());
    // … a new process behind the same pid leaves it on the one it was opened
    // on, now ended …
    ProcessRow reused = row;
    reused.sample.name = "second";
    reused.sample.startTime = Date::fromTimeIntervalSince1970(2000);
    nextTick(rig, {reused});
    settle();
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(view.processDetail(), first.data());
    EXPECT_TRUE(first->isEnded());
    EXPECT_EQ(first->row().sample.name, "first");
    EXPECT_EQ(first->loader().request().startTime, row.sample.startTime);
    // … and the newcomer, chosen as itself, gets a new one, loaded for it.
    navigation.setSelection(700, reused.sample.startTime);
    settle();
    EXPECT_TRUE(first.isNull());
    ASSERT_NE(view.processDetail(), nullptr);
    EXPECT_FALSE(view.processDetail()->isEnded());
    EXPECT_EQ(view.processDetail()->loader().request().startTime, reused.sample.startTime);
    rig.monitor.reset();
}

// --- Bound to the process it was opened on ---------------------------------

// The button at `index` of `alert`; the test ends when there is none.
QAbstractButton* alertButton(ConfirmationAlert* alert, int index)
{
    return &test::found(test::found(alert, "alert").findChild<QAbstractButton*>(QStringLiteral("alertButton%1").arg(index)),
                        "button " + std::to_string(index) + " of the alert");
}

// The inspector pane shown on a real child, as the user opens it.
struct ShownInspector {
    test::MonitorRig rig{{}, nullptr, nullptr, ::getuid()};
    ZentrolNavigation navigation;
    std::unique_ptr<InspectorView> view;

    explicit ShownInspector(const std::vector<ProcessRow>& rows, int32_t selected)
    {
        rig.monitor->setSurface("main", true);
        nextTick(rig, rows);
        view = std::make_unique<InspectorView>(*rig.monitor, navigation);
        view->setReaders(instantReaders());
        view->resize(420, 800);
        view->show();
        navigation.setSelection(selected);
        settle();
    }
    ~ShownInspector()
    {
        view.reset();
        rig.monitor.reset();
    }
    // Clicks the detail's Quit… and answers the question that opens.
    QPointer<ConfirmationAlert> askToQuit()
    {
        auto* detail = view->processDetail();
        auto* quit = detail ? detail->findChild<QAbstractButton*>(QStringLiteral("quit")) : nullptr;
        if (!quit) return nullptr;
        QTest::mouseClick(quit, Qt::LeftButton);
        return detail->confirmation().dialog();
    }
};

TEST(InspectorIdentity, ANewcomerUnderTheSamePidLeavesTheInspectorOnTheEndedProcessWhoseQuitRefuses)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "Handing a freed pid to a new process takes root (the kernel gives a chosen pid only to root).";
    const test::TestLock choosing("chosen-pids");
    auto first = std::make_unique<Child>();
    const pid_t pid = first->pid;
    const ProcessRow seen = first->row();
    ShownInspector shown({seen}, pid);
    ASSERT_EQ(shown.view->content(), InspectorView::Content::process);
    QPointer<ProcessDetailView> detail = shown.view->processDetail();
    QPointer<ConfirmationAlert> question = shown.askToQuit();
    ASSERT_TRUE(question);
    EXPECT_TRUE(question->isVisible());

    // It ends under the open question, and a newcomer takes its pid.
    ::kill(pid, SIGKILL);
    ASSERT_EQ(first->endedBySignal(), SIGKILL);
    // Start times count clock ticks: the newcomer must start in a later one.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    test::ProcessUnderPid newcomer(pid);
    if (newcomer.pid() != pid) GTEST_SKIP() << "the pid was taken by another process of the machine";
    const auto newcomerRow = [pid] { return Child::rowOf(pid); };
    // Listed once it runs its own program.
    for (int i = 0; i < 200 && newcomerRow().sample.name != "tail"; ++i) ::usleep(5000);
    ASSERT_EQ(newcomerRow().sample.name, "tail");
    nextTick(shown.rig, {newcomerRow()});
    settle();

    ASSERT_FALSE(detail.isNull()) << "the inspector kept the detail of the process it was opened on";
    EXPECT_EQ(shown.view->processDetail(), detail.data());
    EXPECT_TRUE(detail->isEnded());
    EXPECT_EQ(detail->row().sample.name, "sleep");
    EXPECT_EQ(detail->row().sample.startTime, seen.sample.startTime);
    EXPECT_NE(detail->findChild<QWidget*>("exitedBanner"), nullptr);
    EXPECT_EQ(detail->findChild<QWidget*>("quit"), nullptr) << "an ended process offers no Quit…";

    // Quit in the question still open refuses, and the newcomer gets nothing.
    ASSERT_TRUE(question);
    QTest::mouseClick(alertButton(question, 1), Qt::LeftButton);
    QPointer<ConfirmationAlert> refusal = detail->confirmation().errorAlert();
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->message(), "The process has exited, and its PID now belongs to another process.");
    EXPECT_TRUE(test::runsOrSleeps(pid)) << "the newcomer is neither stopped nor ended, but " << test::processState(pid);

    // Another pass under the open alert, then OK.
    nextTick(shown.rig, {newcomerRow()});
    settle();
    ASSERT_TRUE(refusal);
    QTest::mouseClick(alertButton(refusal, 0), Qt::LeftButton);
    settle();
    EXPECT_TRUE(refusal.isNull() || !refusal->isVisible());
    EXPECT_TRUE(test::runsOrSleeps(pid)) << test::processState(pid);

    // Chosen as itself (a click on its row), the newcomer gets a detail of its own.
    shown.navigation.setSelection(pid, newcomerRow().sample.startTime);
    settle();
    ASSERT_NE(shown.view->processDetail(), nullptr);
    EXPECT_FALSE(shown.view->processDetail()->isEnded());
    EXPECT_EQ(shown.view->processDetail()->row().sample.name, "tail");
}

TEST(InspectorIdentity, AQuestionOrRefusalOutlivingItsDetailIsClosedOrDismissedSafely)
{
    Child first;
    Child other({"tail", "-f", "/dev/null"});
    ShownInspector shown({first.row(), other.row()}, first.pid);
    QPointer<ProcessDetailView> detail = shown.view->processDetail();
    QPointer<ConfirmationAlert> question = shown.askToQuit();
    ASSERT_TRUE(question);

    // The process ends before the user answers; Quit is refused.
    ::kill(first.pid, SIGKILL);
    ASSERT_EQ(first.endedBySignal(), SIGKILL);
    QTest::mouseClick(alertButton(question, 1), Qt::LeftButton);
    ASSERT_TRUE(detail);
    QPointer<ConfirmationAlert> refusal = detail->confirmation().errorAlert();
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->message(), "The process has exited.");

    // Another process is chosen under the alert: the detail that showed it
    // goes, the alert stays until OK.
    shown.navigation.setSelection(other.pid);
    settle();
    EXPECT_TRUE(detail.isNull());
    ASSERT_TRUE(refusal);
    EXPECT_TRUE(refusal->isVisible());
    QTest::mouseClick(alertButton(refusal, 0), Qt::LeftButton);
    settle();
    EXPECT_TRUE(refusal.isNull() || !refusal->isVisible());

    // A question whose detail goes is closed: nothing is left to answer it.
    question = shown.askToQuit();
    ASSERT_TRUE(question);
    shown.navigation.setSelection(std::nullopt);
    settle();
    EXPECT_TRUE(question.isNull() || !question->isVisible());
    EXPECT_EQ(other.endedBySignal(300), 0);
}

// CPU time the calling thread has used.
std::chrono::milliseconds threadCPUTime()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::chrono::milliseconds(static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000);
}

TEST(InspectorIdentity, AnOpenQuestionOrRefusalLeavesTheEventLoopIdle)
{
    Child child;
    ShownInspector shown({child.row()}, child.pid);
    auto* detail = shown.view->processDetail();
    ASSERT_TRUE(detail);
    QTest::qWait(200);
    // Held open for 3 s each: at rest the pane costs a few milliseconds; a
    // loop kept busy under the dialog costs most of those seconds.
    const auto busy = [] {
        const auto before = threadCPUTime();
        QTest::qWait(3000);
        return (threadCPUTime() - before).count();
    };
    QPointer<ConfirmationAlert> question = shown.askToQuit();
    ASSERT_TRUE(question);
    ASSERT_TRUE(question->isVisible());
    EXPECT_LT(busy(), 300) << "with “" << question->title().toStdString() << "” open";

    ::kill(child.pid, SIGKILL);
    ASSERT_EQ(child.endedBySignal(), SIGKILL);
    QTest::mouseClick(alertButton(question, 1), Qt::LeftButton);
    QPointer<ConfirmationAlert> refusal = detail->confirmation().errorAlert();
    ASSERT_TRUE(refusal);
    ASSERT_TRUE(refusal->isVisible());
    EXPECT_LT(busy(), 300) << "with “" << refusal->title().toStdString() << "” open";
    QTest::mouseClick(alertButton(refusal, 0), Qt::LeftButton);
}

// Counts the paints of the Identity section that found it shorter than its
// content needs at its width, or its command line over the field below.
struct SqueezeWatch : QObject {
    int paints = 0;
    int squeezed = 0;
    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* section = qobject_cast<InspectorSection*>(object);
        if (event->type() != QEvent::Paint || !section || section->title() != "Identity") return false;
        ++paints;
        bool overlaps = section->height() < section->heightForWidth(section->width());
        if (auto* command = section->findChild<QWidget*>("commandLine")) {
            const int bottom = command->mapTo(section, QPoint(0, command->height())).y();
            for (QWidget* label : section->findChildren<QWidget*>("fieldLabel")) {
                const int top = label->mapTo(section, QPoint(0, 0)).y();
                const int commandTop = command->mapTo(section, QPoint(0, 0)).y();
                if (top > commandTop && top < bottom) overlaps = true;
            }
            if (command->height() < command->heightForWidth(command->width())) overlaps = true;
        }
        squeezed += overlaps ? 1 : 0;
        return false;
    }
};

TEST(InspectorDetail, ALongCommandLineIsLaidOutBeforeItIsPaintedAtEveryWidth)
{
    Child child;
    test::MonitorRig rig({}, nullptr, nullptr, ::getuid());
    nextTick(rig, {child.row()});
    InspectorDetails details;
    details.commandLine = "/usr/bin/python3 -m http.server --bind 127.0.0.1 --directory /srv/www/public 8080";
    details.workingDirectory = "/srv/www/public/assets/images/thumbnails/large";
    SqueezeWatch watch;
    qApp->installEventFilter(&watch);
    for (int height : {640, 700, 760}) {
        SCOPED_TRACE(height);
        ZentrolNavigation navigation;
        InspectorView view(*rig.monitor, navigation);
        view.setReaders(instantReaders(details));
        view.resize(340, height);
        view.show();
        navigation.setSelection(child.pid);
        settle();
        for (int width : {330, 300, 280, 320, 400, 340}) {
            view.resize(width, height);
            settle();
        }
    }
    qApp->removeEventFilter(&watch);
    EXPECT_GT(watch.paints, 0);
    EXPECT_EQ(watch.squeezed, 0);
    rig.monitor.reset();
}

}  // namespace
}  // namespace zentrol
