#include <gtest/gtest.h>

#include "core/process/PendingSignal.h"
#include "core/system/ZentrolFormat.h"

namespace zentrol {
namespace {

PendingSignal quitOf(std::vector<PendingSignal::Member> members, bool gui = false,
                     PendingSignal::Kind kind = PendingSignal::Kind::quit)
{
    PendingSignal request = PendingSignal::of(kind, 812, "Builder", Date::fromTimeIntervalSince1970(100));
    request.members = std::move(members);
    request.isGUIApp = gui;
    return request;
}

TEST(PendingSignalTexts, TitlesButtonsAndRoles)
{
    struct Case {
        const char* name;
        PendingSignal request;
        std::string title;
        std::string button;
        bool destructive;
        std::string id;
    };
    const std::vector<Case> cases{
        {"quit", PendingSignal::of(PendingSignal::Kind::quit, 5, "x", {}), "Quit \u201Cx\u201D?", "Quit", true, "5-quit"},
        {"force", PendingSignal::of(PendingSignal::Kind::forceQuit, 5, "x", {}), "Force quit \u201Cx\u201D?",
         "Force Quit", true, "5-forceQuit"},
        {"suspend", PendingSignal::of(PendingSignal::Kind::suspend, 5, "x", {}), "Suspend \u201Cx\u201D?", "Suspend",
         true, "5-suspend"},
        {"resume", PendingSignal::of(PendingSignal::Kind::resume, 5, "x", {}), "Resume \u201Cx\u201D?", "Resume",
         false, "5-resume"},
        {"usr1", PendingSignal::ofSignal(5, "x", ProcessSignal::user1, {}), "Send User Defined 1 to \u201Cx\u201D?",
         "Send USR1", true, "5-signal-user1"},
        {"info", PendingSignal::ofSignal(5, "x", ProcessSignal::info, {}),
         "Send Information Request to \u201Cx\u201D?", "Send INFO", false, "5-signal-info"},
        {"hup", PendingSignal::ofSignal(5, "x", ProcessSignal::hangup, {}), "Send Hangup to \u201Cx\u201D?",
         "Send HUP", true, "5-signal-hangup"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.request.title(), c.title);
        EXPECT_EQ(c.request.confirmTitle(), c.button);
        EXPECT_EQ(c.request.isDestructive(), c.destructive);
        EXPECT_EQ(c.request.id(), c.id);
    }
}

PendingSignal suspended(PendingSignal request)
{
    request.isSuspended = true;
    request.reception.stopped = true;
    return request;
}

// The request asked about a process as it takes signals now.
PendingSignal taking(PendingSignal request, SignalReception reception)
{
    request.reception = reception;
    return request;
}

constexpr SignalReception traced{true, 4242, SignalReception::Disposition::byDefault};
constexpr SignalReception stoppedAlone{true, std::nullopt, SignalReception::Disposition::byDefault};
constexpr SignalReception catches{false, std::nullopt, SignalReception::Disposition::caught};
constexpr SignalReception ignores{false, std::nullopt, SignalReception::Disposition::ignored};

TEST(PendingSignalTexts, Messages)
{
    const std::string resumes = " It is suspended: Zentrol resumes it so that it can quit.";
    const std::vector<PendingSignal::Member> three{
        {2, "small", {}, 1'000},
        {3, "none", {}, std::nullopt},
        {4, "big", {}, 3'000'000'000},
        {6, "mid", {}, 50'000'000},
        {7, "tiny", {}, 10},
    };
    struct Case {
        const char* name;
        PendingSignal request;
        std::string message;
    };
    const std::vector<Case> cases{
        {"plain quit", quitOf({}), "Zentrol sends SIGTERM to PID 812, asking it to exit cleanly."},
        {"app quit", quitOf({}, true),
         "Zentrol asks the app to quit, as if you chose Quit from its menu. It may ask to save changes."},
        {"group quit: count and the three heaviest, largest first", quitOf(three),
         "6 processes will close. The heaviest: big (" + ZentrolFormat::bytes(3'000'000'000) + "), mid (" +
             ZentrolFormat::bytes(50'000'000) + "), small (" + ZentrolFormat::bytes(1'000) + ")."},
        {"group without memory figures", quitOf({{2, "a", {}, std::nullopt}}), "2 processes will close."},
        {"plain force", quitOf({}, false, PendingSignal::Kind::forceQuit),
         "The process (PID 812) is killed immediately with SIGKILL. Unsaved changes will be lost."},
        {"app force", quitOf({}, true, PendingSignal::Kind::forceQuit),
         "The app is stopped immediately. Unsaved changes will be lost."},
        {"group force", quitOf({{2, "a", {}, 2'000'000}}, false, PendingSignal::Kind::forceQuit),
         "2 processes are killed immediately. Unsaved changes will be lost. The heaviest: a (" +
             ZentrolFormat::bytes(2'000'000) + ")."},
        {"suspend", PendingSignal::of(PendingSignal::Kind::suspend, 9, "x", {}),
         "Zentrol sends SIGSTOP to PID 9. It stops using CPU but keeps its memory, and won't respond until resumed. "
         "Zentrol resumes it automatically when it quits."},
        {"resume", PendingSignal::of(PendingSignal::Kind::resume, 9, "x", {}),
         "Zentrol sends SIGCONT to PID 9 so it continues running."},
        {"usr2", PendingSignal::ofSignal(9, "x", ProcessSignal::user2, {}),
         "SIGUSR2 to PID 9. Its meaning depends on the program; unless it handles the signal, it exits."},
        {"int", PendingSignal::ofSignal(9, "x", ProcessSignal::interrupt, {}),
         "SIGINT to PID 9. The same as pressing Control-C in Terminal. Most programs stop."},
        // A process Zentrol paused is resumed by what ends it, and told so;
        // a group's message speaks of several, and what ends nothing is as it was.
        {"suspended quit", suspended(quitOf({})),
         "Zentrol sends SIGTERM to PID 812, asking it to exit cleanly." + resumes},
        {"suspended app quit", suspended(quitOf({}, true)),
         "Zentrol asks the app to quit, as if you chose Quit from its menu. It may ask to save changes." + resumes},
        // SIGKILL needs no resume, and reaches a traced process too.
        {"suspended force", suspended(quitOf({}, false, PendingSignal::Kind::forceQuit)),
         "The process (PID 812) is killed immediately with SIGKILL. Unsaved changes will be lost."},
        {"traced force", taking(quitOf({}, false, PendingSignal::Kind::forceQuit), traced),
         "The process (PID 812) is killed immediately with SIGKILL. Unsaved changes will be lost."},
        {"suspended hangup", suspended(PendingSignal::ofSignal(9, "x", ProcessSignal::hangup, {})),
         "SIGHUP to PID 9. Many servers reload their configuration on SIGHUP; other programs exit." + resumes},
        {"suspended information request", suspended(PendingSignal::ofSignal(9, "x", ProcessSignal::info, {})),
         "SIGINFO to PID 9. Asks the program to print its status, like Control-T in Terminal. Most ignore it."},
        {"suspended group", suspended(quitOf({{2, "a", {}, std::nullopt}})), "2 processes will close."},
        {"suspended resume", suspended(PendingSignal::of(PendingSignal::Kind::resume, 9, "x", {})),
         "Zentrol sends SIGCONT to PID 9 so it continues running."},
        // The resume follows only a signal that ends the process by its
        // disposition; a tracer's hold is said with the tracer's pid.
        {"stopped from a shell", taking(quitOf({}), stoppedAlone),
         "Zentrol sends SIGTERM to PID 812, asking it to exit cleanly. It is stopped: Zentrol continues it so that it "
         "can quit."},
        {"traced quit", taking(quitOf({}), traced),
         "Zentrol sends SIGTERM to PID 812, asking it to exit cleanly. It is held by a debugger (PID 4242): it acts on "
         "SIGTERM only once the debugger lets it go."},
        {"traced and suspended quit", suspended(taking(quitOf({}), traced)),
         "Zentrol sends SIGTERM to PID 812, asking it to exit cleanly. It is suspended and held by a debugger (PID "
         "4242): it acts on SIGTERM only once the debugger lets it go and it is resumed."},
        {"traced hangup", taking(PendingSignal::ofSignal(9, "x", ProcessSignal::hangup, {}), traced),
         "SIGHUP to PID 9. Many servers reload their configuration on SIGHUP; other programs exit. It is held by a "
         "debugger (PID 4242): it acts on SIGHUP only once the debugger lets it go."},
        {"suspended, handling USR1", suspended(taking(PendingSignal::ofSignal(9, "x", ProcessSignal::user1, {}), catches)),
         "SIGUSR1 to PID 9. Its meaning depends on the program; unless it handles the signal, it exits. It is "
         "suspended and handles SIGUSR1 itself: it stays suspended and acts on the signal once resumed."},
        {"stopped, handling USR2",
         taking(PendingSignal::ofSignal(9, "x", ProcessSignal::user2, {}), {true, std::nullopt, catches.disposition}),
         "SIGUSR2 to PID 9. Its meaning depends on the program; unless it handles the signal, it exits. It is "
         "stopped and handles SIGUSR2 itself: it stays stopped and acts on the signal once continued."},
        {"running, handling TERM", taking(quitOf({}), catches),
         "Zentrol sends SIGTERM to PID 812, asking it to exit cleanly."},
        {"ignoring HUP", taking(PendingSignal::ofSignal(9, "x", ProcessSignal::hangup, {}), ignores),
         "SIGHUP to PID 9. Many servers reload their configuration on SIGHUP; other programs exit. It ignores SIGHUP, "
         "so the signal changes nothing."},
        {"suspended, ignoring TERM", suspended(taking(quitOf({}), ignores)),
         "Zentrol sends SIGTERM to PID 812, asking it to exit cleanly. It ignores SIGTERM, so the signal changes "
         "nothing."},
        {"a traced group", taking(quitOf({{2, "a", {}, std::nullopt}}), traced), "2 processes will close."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.request.message(), c.message);
    }
}

// What the command and a Shortcut add to "Asked … to quit.": only what
// keeps the signal from taking effect, never the resume that follows it.
TEST(PendingSignalTexts, HoldSentences)
{
    const struct {
        const char* name;
        PendingSignal request;
        std::string hold;
    } cases[] = {
        {"running", quitOf({}), ""},
        {"stopped", taking(quitOf({}), stoppedAlone), ""},
        {"suspended", suspended(quitOf({})), ""},
        {"traced", taking(quitOf({}), traced),
         " It is held by a debugger (PID 4242): it acts on SIGTERM only once the debugger lets it go."},
        {"ignoring", taking(quitOf({}), ignores), " It ignores SIGTERM, so the signal changes nothing."},
        {"traced force quit", taking(quitOf({}, false, PendingSignal::Kind::forceQuit), traced), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.request.holdSentence(), c.hold);
    }
}

ProcessRow rowOf(int32_t pid, const char* name, std::optional<double> startSeconds, std::optional<uint64_t> rss = {})
{
    ProcessRow row;
    row.sample.pid = pid;
    row.sample.name = name;
    if (startSeconds) row.sample.startTime = Date::fromTimeIntervalSince1970(*startSeconds);
    row.sample.residentBytes = rss;
    return row;
}

TEST(PendingSignalRequests, QuitTakesTheIdentityFromTheRowsTheUserSaw)
{
    int liveReads = 0;
    const auto live = [&](int32_t) -> std::optional<Date> {
        ++liveReads;
        return Date::fromTimeIntervalSince1970(999);
    };
    const std::vector<ProcessRow> rows{rowOf(10, "main", 100), rowOf(11, "helper", 110, 4096), rowOf(0, "kernel", 1),
                                       rowOf(12, "unknown", std::nullopt)};

    EXPECT_FALSE(PendingSignal::quit(std::nullopt, "none", {}, false, {}, live));

    const auto first = PendingSignal::quit(std::nullopt, "App", rows, true, [](int32_t pid) { return pid == 10; }, live);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->pid, 10);
    EXPECT_EQ(first->kind, PendingSignal::Kind::forceQuit);
    EXPECT_EQ(first->startTime, Date::fromTimeIntervalSince1970(100));
    EXPECT_TRUE(first->isGUIApp);
    ASSERT_EQ(first->members.size(), 2u) << "pid 0 and the target are never members";
    EXPECT_EQ(first->members[0], (PendingSignal::Member{11, "helper", Date::fromTimeIntervalSince1970(110), 4096}));
    EXPECT_EQ(first->members[1].startTime, std::nullopt);
    EXPECT_EQ(liveReads, 0) << "a target among the rows is never read live";

    const auto unseen = PendingSignal::quit(77, "Other", rows, false, {}, live);
    ASSERT_TRUE(unseen);
    EXPECT_EQ(unseen->startTime, Date::fromTimeIntervalSince1970(999));
    EXPECT_EQ(unseen->members.size(), 3u);
    EXPECT_EQ(liveReads, 1);

    const auto seenWithout = PendingSignal::quit(12, "unknown", rows, false, {}, live);
    ASSERT_TRUE(seenWithout);
    EXPECT_EQ(seenWithout->startTime, std::nullopt) << "the row's unknown start time stays unknown";
}

TEST(PendingSignalRequests, ARowRequestKeepsTheRowsStartTime)
{
    const auto seen = PendingSignal::forRow(rowOf(5, "x", 50), PendingSignal::Kind::signal, ProcessSignal::user1, true);
    EXPECT_EQ(seen, [] {
        auto r = PendingSignal::ofSignal(5, "x", ProcessSignal::user1, Date::fromTimeIntervalSince1970(50));
        r.isGUIApp = true;
        return r;
    }());
    EXPECT_EQ(PendingSignal::forRow(rowOf(5, "x", std::nullopt), PendingSignal::Kind::suspend).startTime, std::nullopt);
}

}  // namespace
}  // namespace zentrol
