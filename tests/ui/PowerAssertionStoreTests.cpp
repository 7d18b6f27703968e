// Who keeps the machine awake: logind's inhibitors on a private bus, their
// start times, the holders per app and the process Quit may act on.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <sys/stat.h>

#include <systemd/sd-bus.h>

#include <atomic>
#include <thread>

#include "Zentrol/Live/ZentrolNavigation.h"
#include "Zentrol/Common/PaintedAccessibility.h"
#include "Zentrol/Hardware/KeepingAwakeViews.h"
#include "Zentrol/Hardware/PowerAssertionStore.h"
#include "platform/linux/LogindInhibitorReader.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/FakeLogind.h"
#include "tests/ui/MonitorFakes.h"

namespace zentrol {
namespace {

using test::FakeLogind;

const Date t0 = Date::fromTimeIntervalSince1970(1'750'000'000);

ProcessRow row(int32_t pid, std::string name, std::string path, uint32_t uid = 1000, int32_t ppid = 1)
{
    ProcessRow r;
    r.sample.pid = pid;
    r.sample.ppid = ppid;
    r.sample.name = std::move(name);
    r.sample.path = std::move(path);
    r.sample.uid = uid;
    r.sample.startTime = Date::fromTimeIntervalSince1970(1'700'000'000 + pid);
    return r;
}

TEST(PowerAssertionStore, AnIdleInhibitorFromLogindPreventsDisplaySleepAndGainsAStart)
{
    FakeLogind logind({{"idle", "Video Editor", "Rendering video", "block", 1000, 4100},
                       {"sleep", "Backup", "Copying", "delay", 0, 4200}});
    ASSERT_TRUE(logind.ok());
    const auto inhibitors = LogindInhibitorReader::list(logind.address());
    ASSERT_TRUE(inhibitors);
    ASSERT_EQ(inhibitors->size(), 2u);
    const auto assertions = PowerAssertion::parse(LogindInhibitor::assertionTable(*inhibitors));
    ASSERT_EQ(assertions.size(), 1u) << "a delay inhibitor only postpones sleep";

    Date now = t0;
    PowerAssertionStore store([&] { return assertions; }, [&] { return now; },
                              [](int32_t) -> std::optional<Date> { return std::nullopt; });
    store.apply(assertions);
    now = t0 + 90;
    store.apply(assertions);
    ASSERT_EQ(store.assertions().size(), 1u);
    EXPECT_EQ(store.assertions()[0].since, t0) << "logind gives no start: the first sighting stands in";
    EXPECT_EQ(store.lastRead(), t0 + 90);

    const auto holders = AssertionSummary::holders(store.assertions(), [](int32_t) { return std::nullopt; });
    ASSERT_EQ(holders.size(), 1u);
    EXPECT_EQ(KeepingAwakeList::detailText(holders[0], false).toStdString(), "Prevents display sleep · Rendering video");
    ASSERT_TRUE(holders[0].since);
    EXPECT_EQ(AssertionSummary::durationText(store.lastRead()->timeIntervalSince(*holders[0].since)), "1 min");
}

TEST(PowerAssertionStore, NoLogindReadsAsNothing)
{
    EXPECT_FALSE(LogindInhibitorReader::list("unix:path=/nonexistent/bus"));
}

TEST(PowerAssertionStore, DemandStartsAndStopsPolling)
{
    std::atomic<int> reads{0};
    PowerAssertionStore store([&] {
        ++reads;
        return std::vector<PowerAssertion>{};
    });
    EXPECT_FALSE(store.lastRead());
    store.endDemand();
    EXPECT_EQ(store.demand(), 0) << "an unmatched end leaves 0";
    store.beginDemand();
    store.beginDemand();
    EXPECT_EQ(store.demand(), 2);
    EXPECT_TRUE(store.isPolling());
    QSignalSpy read(&store, &PowerAssertionStore::lastReadChanged);
    ASSERT_TRUE(read.wait(5000)) << "the first read starts at once";
    store.endDemand();
    EXPECT_TRUE(store.isPolling());
    store.endDemand();
    EXPECT_FALSE(store.isPolling());
    EXPECT_TRUE(store.lastRead()) << "a failed or empty read still counts as read";
}

struct OwnerRig {
    test::MonitorRig rig;
    explicit OwnerRig(std::vector<ProcessRow> rows, std::vector<RunningApplication> apps = {})
    {
        rig.apps.apps = std::move(apps);
        MonitorSnapshot s = rig.snapshot(0.1, std::move(rows));
        s.includesProcesses = true;
        rig.monitor->apply(s);
    }
    ProcessMonitor& monitor() { return *rig.monitor; }
};

PowerAssertion displayAssertion(int32_t pid, const char* reason)
{
    PowerAssertion a;
    a.pid = pid;
    a.type = "PreventUserIdleDisplaySleep";
    a.effect = PowerAssertionEffect::preventsDisplaySleep;
    a.reason = reason;
    a.since = t0;
    return a;
}

TEST(PowerAssertionStore, QuitActsOnTheAppThatHoldsTheAssertionNeverOnANamesake)
{
    // pid 30 is an unrelated program whose window is titled "Player"; pid 20
    // is a different program that happens to be called "Player" too.
    OwnerRig rig({row(20, "Player", "/home/me/bin/player"), row(30, "mplayer", "/usr/bin/mplayer")},
                 {{30, "Player", RunningApplication::ActivationPolicy::regular, {}, {7}}});
    PowerAssertionStore store([] { return std::vector<PowerAssertion>{}; });
    store.apply({displayAssertion(20, "Playing")});
    const auto holders = store.holders(rig.monitor());
    ASSERT_EQ(holders.size(), 1u);
    EXPECT_EQ(holders[0].pid, 20) << "the owner is found through the process, not by name";
    EXPECT_EQ(store.quitTarget(holders[0], rig.monitor()), 20);
}

TEST(PowerAssertionStore, HelpersOfOneAppQuitTheAppAndAmbiguousHoldersOfferNoQuit)
{
    // The editor (window owner) and the helper it started share the app's
    // folder: one group.
    OwnerRig rig({row(10, "editor", "/opt/editor/editor"), row(11, "editor-render", "/opt/editor/editor-render", 1000, 10),
                  row(40, "Player", "/opt/a/player"), row(41, "Player", "/opt/b/player")},
                 {{10, "Editor", RunningApplication::ActivationPolicy::regular, {}, {1}}});
    PowerAssertionStore store([] { return std::vector<PowerAssertion>{}; });
    store.apply({displayAssertion(11, "Rendering"), displayAssertion(40, "A"), displayAssertion(41, "B")});
    const auto holders = store.holders(rig.monitor());
    const AwakeHolder* editor = nullptr;
    const AwakeHolder* player = nullptr;
    for (const auto& h : holders) {
        if (h.pids == std::vector<int32_t>{11}) editor = &h;
        if (h.name == "Player") player = &h;
    }
    ASSERT_TRUE(editor);
    EXPECT_EQ(store.quitTarget(*editor, rig.monitor()), 10) << "the helper's app is quit, through its main process";
    ASSERT_TRUE(player);
    EXPECT_EQ(player->pids.size(), 2u);
    EXPECT_FALSE(store.quitTarget(*player, rig.monitor())) << "two programs share the name: no Quit";

    KeepingAwakeList list(store, &rig.monitor(), nullptr, false);
    list.resize(420, list.sizeHint().height());
    const auto all = list.holders();
    for (size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(all[i].name);
        EXPECT_EQ(list.quitButtonRect(i).has_value(), all[i].name != "Player");
        const auto request = list.quitRequest(i);
        if (all[i].name == "Player") {
            EXPECT_FALSE(request);
            continue;
        }
        // The request names the app's own process as the user saw it, so a
        // confirmed quit can tell it from a later process with the same pid.
        ASSERT_TRUE(request);
        EXPECT_EQ(request->pid, 10);
        EXPECT_EQ(request->startTime, Date::fromTimeIntervalSince1970(1'700'000'010));
        EXPECT_TRUE(request->isGUIApp);
    }
}

// Assistive technology finds each painted row as one element, and the row's
// Show and Quit buttons as buttons that do what a click does.
TEST(KeepingAwakeList, RowsAndTheirButtonsAreAccessible)
{
    OwnerRig rig({row(10, "editor", "/opt/editor/editor")},
                 {{10, "Editor", RunningApplication::ActivationPolicy::regular, {}, {1}}});
    PowerAssertionStore store([] { return std::vector<PowerAssertion>{}; });
    ZentrolNavigation nav;
    KeepingAwakeList list(store, &rig.monitor(), &nav, false);
    list.resize(420, 40);
    auto names = [&] {
        QStringList out;
        for (QAccessibleInterface* e : paintedAccessibleChildren(&list)) out << e->text(QAccessible::Name);
        return out;
    };
    EXPECT_EQ(names(), QStringList{"Checking…"});

    store.apply({displayAssertion(10, "Rendering video")});
    list.resize(420, list.sizeHint().height());
    const QStringList shown = names();
    ASSERT_EQ(shown.size(), 3);
    EXPECT_TRUE(shown[0].startsWith("Editor, Prevents display sleep · Rendering video, ")) << shown[0].toStdString();
    EXPECT_EQ(shown.mid(1), (QStringList{"Reveal Editor", "Quit…"}));
    const auto children = paintedAccessibleChildren(&list);
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(children[1]->role(), QAccessible::Button);
    EXPECT_EQ(children[1]->text(QAccessible::Description), "Show Editor in Processes");
    children[1]->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(nav.section(), ZentrolSection::processes);
    EXPECT_EQ(nav.selection(), 10);
    EXPECT_TRUE(nav.showInspector());

    std::vector<AwakeQuitRequest> asked;
    QObject::connect(&list, &KeepingAwakeList::quitRequested, [&](const AwakeQuitRequest& r) { asked.push_back(r); });
    children[2]->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].pid, 10);

    // The holder went away: the stale elements say nothing and press nothing.
    store.apply({});
    EXPECT_FALSE(children[2]->isValid());
    children[2]->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(asked.size(), 1u);
}

TEST(PowerAssertionStore, OwnersOfOtherUsersAndSystemPathsAreTheSystem)
{
    OwnerRig rig({row(50, "daemon", "/usr/sbin/daemon-x", 1000), row(51, "rootjob", "/home/me/job", 0),
                  row(52, "tool", "/home/me/tool")});
    PowerAssertionStore store([] { return std::vector<PowerAssertion>{}; });
    const PowerAssertionStore::ProcessFacts facts{rig.monitor().rowsByPID(), rig.monitor().currentUID(),
                                                  rig.monitor().insights().appNames(), rig.monitor().grouping()};
    EXPECT_TRUE(PowerAssertionStore::owner(50, facts)->isSystem);
    EXPECT_TRUE(PowerAssertionStore::owner(51, facts)->isSystem);
    EXPECT_FALSE(PowerAssertionStore::owner(52, facts)->isSystem);
    EXPECT_FALSE(PowerAssertionStore::owner(99, facts)) << "a process the monitor does not list has no owner";
    store.apply({displayAssertion(52, "x"), {52, "PreventUserIdleSystemSleep", PowerAssertionEffect::preventsSystemSleep, "y", t0}});
    EXPECT_EQ(store.effect(52), PowerAssertionEffect::preventsDisplaySleep);
    EXPECT_FALSE(store.effect(53));
}

}  // namespace
}  // namespace zentrol
