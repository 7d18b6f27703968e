#include <gtest/gtest.h>

#include "core/common/NumberStyle.h"
#include "core/system/DisplayUnits.h"
#include "core/health/HealthTracker.h"

namespace zentrol {
namespace {

const Date t0 = Date::fromTimeIntervalSince1970(1'700'000'000);

struct Readings {
    bool busy = false;
    bool hot = false;
    std::string cpuApp = "Safari";
    double appCPU = 150;
};

HealthSnapshot at(double seconds, const Readings& r)
{
    HealthSnapshot s;
    s.date = t0.addingTimeInterval(seconds);
    if (r.busy) s.cpu = 0.9;
    if (r.hot) s.thermal = ThermalLevel::serious;
    s.topCPU = HealthApp{r.cpuApp, std::nullopt, r.appCPU, std::nullopt, std::nullopt, std::nullopt};
    return s;
}

// Steps the tracker every 2 s over [from, to] and records what it shows.
std::vector<HealthDiagnosis> run(HealthTracker& tracker, double from, double to, const Readings& r)
{
    std::vector<HealthDiagnosis> shown;
    for (double t = from; t <= to; t += 2) shown.push_back(tracker.update(at(t, r)));
    return shown;
}

std::optional<HealthCondition> shownAt(HealthTracker& tracker, double t, const Readings& r)
{
    return tracker.update(at(t, r)).condition;
}

TEST(HealthTracker, ShowsAfterThirtySeconds)
{
    HealthTracker tracker;
    const auto shown = run(tracker, 0, 28, {.busy = true});
    for (const auto& d : shown) EXPECT_TRUE(d.isCalm());
    EXPECT_EQ(shownAt(tracker, 30, {.busy = true}), HealthCondition::cpuBusy);
    EXPECT_EQ(tracker.diagnosis().condition, HealthCondition::cpuBusy);
}

TEST(HealthTracker, LingersThirtySecondsAfterItEnds)
{
    HealthTracker tracker;
    run(tracker, 0, 98, {.busy = true});
    const HealthDiagnosis last = tracker.diagnosis();
    for (const auto& d : run(tracker, 100, 128, {})) EXPECT_EQ(d, last);
    EXPECT_EQ(tracker.shownGoneSince(), t0.addingTimeInterval(100));
    EXPECT_TRUE(tracker.update(at(130, {})).isCalm());
    EXPECT_EQ(tracker.shownGoneSince(), std::nullopt);
}

TEST(HealthTracker, ComesBackAfterAShortBreak)
{
    HealthTracker tracker;
    run(tracker, 0, 98, {.busy = true});
    run(tracker, 100, 108, {});
    // Present again but not ready: still shown, with the new figures.
    const HealthDiagnosis back = tracker.update(at(110, {.busy = true, .appCPU = 400}));
    EXPECT_EQ(back.sentence, "CPU is busy: Safari is using 4 cores.") << "the focus mark restarted at 110 s";
    EXPECT_EQ(tracker.history().conditionSince.at(HealthCondition::cpuBusy), t0.addingTimeInterval(110));
    run(tracker, 112, 138, {.busy = true});
    EXPECT_TRUE(tracker.shownGoneSince().has_value()) << "the step that keeps it does not clear the absence";
    tracker.update(at(140, {.busy = true}));
    EXPECT_EQ(tracker.shownGoneSince(), std::nullopt) << "ready again";
}

TEST(HealthTracker, HigherPriorityTakesOverWhenReady)
{
    HealthTracker tracker;
    run(tracker, 0, 58, {.busy = true});
    for (const auto& d : run(tracker, 60, 88, {.busy = true, .hot = true}))
        EXPECT_EQ(d.condition, HealthCondition::cpuBusy);
    EXPECT_EQ(shownAt(tracker, 90, {.busy = true, .hot = true}), HealthCondition::runningHot);
}

TEST(HealthTracker, FocusDuration)
{
    HealthTracker tracker;
    run(tracker, 0, 118, {.busy = true});
    EXPECT_EQ(tracker.diagnosis().sentence, "CPU is busy: Safari is using 2 cores.");
    EXPECT_EQ(tracker.update(at(120, {.busy = true})).sentence, "CPU is busy: Safari has used 2 cores for 2 min.");
    // Another app restarts the mark.
    EXPECT_EQ(tracker.update(at(122, {.busy = true, .cpuApp = "Mail"})).sentence, "CPU is busy: Mail is using 2 cores.");
    EXPECT_EQ(tracker.history().focusSince.at(HealthCondition::cpuBusy),
              (HealthHistory::FocusMark{"Mail", t0.addingTimeInterval(122)}));
}

TEST(HealthTracker, GapClearsTheCounts)
{
    for (double gap : {121.0, -2.0}) {
        HealthTracker tracker;
        run(tracker, 0, 40, {.busy = true});
        const double t = 40 + gap;
        EXPECT_EQ(shownAt(tracker, t, {.busy = true}), HealthCondition::cpuBusy) << "kept while present, gap " << gap;
        EXPECT_EQ(tracker.history().conditionSince.at(HealthCondition::cpuBusy), t0.addingTimeInterval(t));
        // Absent after the gap: lingers at most 30 s.
        EXPECT_EQ(shownAt(tracker, t + 2, {}), HealthCondition::cpuBusy);
        EXPECT_TRUE(tracker.update(at(t + 32, {})).isCalm());
    }
    HealthTracker exact;
    run(exact, 0, 40, {.busy = true});
    exact.update(at(160, {.busy = true}));
    EXPECT_EQ(exact.history().conditionSince.at(HealthCondition::cpuBusy), t0) << "exactly 120 s clears nothing";
}

TEST(HealthTracker, Reset)
{
    HealthTracker tracker;
    run(tracker, 0, 40, {.busy = true});
    tracker.reset();
    EXPECT_EQ(tracker, HealthTracker());
    EXPECT_TRUE(tracker.diagnosis().isCalm());
}

TEST(AnnouncementThrottle, SpacingAndRepeats)
{
    AnnouncementThrottle throttle;
    EXPECT_TRUE(throttle.shouldAnnounce("A", t0));
    EXPECT_FALSE(throttle.shouldAnnounce("A", t0.addingTimeInterval(3600))) << "never the same sentence twice";
    EXPECT_FALSE(throttle.shouldAnnounce("B", t0.addingTimeInterval(59)));
    EXPECT_EQ(throttle.lastSentence, "A") << "a refusal changes nothing";
    EXPECT_TRUE(throttle.shouldAnnounce("B", t0.addingTimeInterval(60)));
    EXPECT_TRUE(throttle.shouldAnnounce("C", t0.addingTimeInterval(10))) << "dated before the last one";
}

TEST(HealthReport, Text)
{
    DisplayUnits::setCurrent(DisplayUnits::defaultUnits());
    NumberStyle::setCurrent(NumberStyle::standard());
    const std::string text = HealthReport::text(
        "Mac Health", "All calm.", {{"CPU", "12%"}, {"Memory", "8.0 GB"}},
        {HealthApp{"Editor", 1, 120.5, 2ULL << 30, std::nullopt, std::nullopt},
         HealthApp{"Quiet", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}});
    EXPECT_EQ(text,
              "Mac Health\nAll calm.\n\n"
              "CPU     12%\n"
              "Memory  8.0 GB\n"
              "\nTop apps\n"
              "1. Editor — CPU 120.5%, Memory 2.00 GB\n"
              "2. Quiet\n");
    EXPECT_EQ(HealthReport::text("T", "S", {}, {}), "T\nS\n\n");
}

}  // namespace
}  // namespace zentrol
