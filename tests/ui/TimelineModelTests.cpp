// The history recorder on its own queue and the timeline model on top of it:
// compaction timing, summaries, moments, replay and scrubbing.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "Zentrol/Live/TimelineModel.h"
#include "Zentrol/Live/TimelineRecorder.h"
#include "platform/sim/InMemorySettingsStore.h"

namespace zentrol {
namespace {

constexpr double start = 1'750'000'000;

TimelineSample sampleAt(Date date, float cpu = 0.2f)
{
    return TimelineSample(date, 1, cpu, std::nullopt, 0.5f, 1, 0, std::nullopt, 0, 0, 0, 0, std::nullopt);
}

// Waits on the GUI thread until everything queued so far has been answered.
void drain(TimelineRecorder& recorder)
{
    bool done = false;
    QObject context;
    recorder.query([](TimelineStore&) { return 0; }, &context, [&](int) { done = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));
}

std::vector<TimelineSample> storedSamples(TimelineRecorder& recorder)
{
    std::vector<TimelineSample> samples;
    bool done = false;
    QObject context;
    recorder.query([](TimelineStore& store) { return store.samples(); }, &context,
                   [&](std::vector<TimelineSample> s) {
                       samples = std::move(s);
                       done = true;
                   });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));
    return samples;
}

TimelinePolicy shortRetention()
{
    // Compaction drops whatever is older than 100 s, which makes it visible.
    return TimelinePolicy(100, 86400, 60, 86400, 600, 25'165'824);
}

TEST(TimelineRecorder, CompactsOnTheFirstSampleAndThenOnlyMoreThanAnHourLater)
{
    ManualClock clock(Date::fromTimeIntervalSince1970(start));
    TimelineRecorder recorder(std::nullopt, shortRetention(), clock);
    EXPECT_EQ(recorder.queueLabel(), "com.halvora.zentrol.timeline");
    const Date t0 = clock.now();
    recorder.record(sampleAt(t0));  // first after launch: compacts
    drain(recorder);

    clock.advance(3600);
    recorder.record(sampleAt(clock.now()));  // exactly an hour: no compaction
    EXPECT_EQ(storedSamples(recorder).size(), 2u) << "the first sample is beyond the retention but still kept";

    clock.advance(0.5);
    recorder.record(sampleAt(clock.now()));  // 3,600.5 s: compacts
    const auto samples = storedSamples(recorder);
    ASSERT_EQ(samples.size(), 2u);
    EXPECT_EQ(samples.front().date, t0 + 3600);
}

TEST(TimelineRecorder, AClockSetForwardDoesNotPutTheLastCompactionInTheFuture)
{
    ManualClock clock(Date::fromTimeIntervalSince1970(start));
    TimelineRecorder recorder(std::nullopt, shortRetention(), clock);
    const Date t0 = clock.now();
    recorder.record(sampleAt(t0));
    drain(recorder);

    // The user sets the clock a year ahead for one sample, then back.
    clock.advance(4000);
    recorder.record(sampleAt(t0 + 4000 + 365 * 86400.0));
    drain(recorder);
    clock.advance(3990);
    recorder.record(sampleAt(t0 + 7850));  // older than the retention an hour on
    drain(recorder);
    clock.advance(10);
    recorder.record(sampleAt(t0 + 8000));  // an hour of real time after that compaction
    for (const TimelineSample& s : storedSamples(recorder)) {
        SCOPED_TRACE(s.date - t0);
        EXPECT_GE(s.date, t0 + 7900);
    }
}

TEST(TimelineRecorder, SummariesAndMomentsComeBackOnTheGuiThread)
{
    ManualClock clock(Date::fromTimeIntervalSince1970(start));
    TimelineRecorder recorder(std::nullopt, TimelinePolicy::standard(TimelineRetention::week), clock);
    QObject context;

    std::optional<TimelineRecorder::Summary> empty;
    recorder.summary(TimelineZoom::hour, clock.now(), &context, [&](TimelineRecorder::Summary s) { empty = s; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return empty.has_value(); }, 10000));
    EXPECT_TRUE(empty->series.empty());
    EXPECT_FALSE(empty->earliest);
    EXPECT_TRUE(empty->slowMoments.empty());

    for (int i = 0; i < 600; ++i) recorder.record(sampleAt(clock.now() + i * 5.0, i == 300 ? 0.99f : 0.1f));
    std::optional<TimelineRecorder::Summary> full;
    recorder.summary(TimelineZoom::hour, clock.now() + 3000, &context, [&](TimelineRecorder::Summary s) { full = s; });
    std::optional<TimelineRecorder::Summary> before;
    recorder.summary(TimelineZoom::hour, clock.now() + -7200, &context,
                     [&](TimelineRecorder::Summary s) { before = s; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return before.has_value(); }, 10000));
    ASSERT_TRUE(full.has_value()) << "answers arrive in the order asked";
    EXPECT_LE(full->series.size(), 360u);
    EXPECT_FALSE(full->series.empty());
    EXPECT_EQ(full->earliest, clock.now());
    EXPECT_GT(full->bytes, 0);
    EXPECT_TRUE(before->series.empty());
    EXPECT_EQ(before->earliest, clock.now());
    EXPECT_EQ(before->bytes, full->bytes);

    std::optional<TimelineMoment> far;
    recorder.moment(clock.now() + -86400, &context, [&](TimelineMoment m) { far = m; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return far.has_value(); }, 10000));
    EXPECT_EQ(far->date, clock.now() + -86400);
    EXPECT_FALSE(far->sample);
    EXPECT_FALSE(far->offenders);
}

TEST(TimelineRecorder, AnAnswerAskedBeforeTheRecorderWentStillArrives)
{
    ManualClock clock(Date::fromTimeIntervalSince1970(start));
    QObject context;
    std::optional<TimelineRecorder::Summary> answer;
    {
        TimelineRecorder recorder(std::nullopt, TimelinePolicy::standard(TimelineRetention::week), clock);
        recorder.record(TimelineOffenderSnapshot{clock.now(), 60, {TimelineOffender("Builder", 50, 1, 0, 0)}});
        recorder.summary(TimelineZoom::hour, clock.now() + 60, &context,
                         [&](TimelineRecorder::Summary s) { answer = s; });
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 10000));
    EXPECT_EQ(answer->earliest, clock.now());
}

TEST(TimelineRecorder, KeepsTheHistoryInTheFileAcrossLaunches)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("Zentrol/timeline.zntl").toStdString();
    ManualClock clock(Date::fromTimeIntervalSince1970(start));
    {
        TimelineRecorder recorder(path, TimelinePolicy::standard(TimelineRetention::week), clock);
        for (int i = 0; i < 10; ++i) recorder.record(sampleAt(clock.now() + i * 1.0));
        drain(recorder);
    }
    TimelineRecorder again(path, TimelinePolicy::standard(TimelineRetention::week), clock);
    EXPECT_EQ(storedSamples(again).size(), 10u);
}

// --- Model ------------------------------------------------------------------

struct ModelRig {
    ManualClock clock{Date::fromTimeIntervalSince1970(start)};
    InMemorySettingsStore settings;
    TimelineRecorder* recorder = nullptr;
    std::unique_ptr<TimelineModel> model;

    explicit ModelRig(const std::function<void(InMemorySettingsStore&)>& prepare = {})
    {
        if (prepare) prepare(settings);
        auto owned = std::make_unique<TimelineRecorder>(std::nullopt,
                                                        TimelineModel::policy(TimelineModel::storedRetention(settings)),
                                                        clock);
        recorder = owned.get();
        model = std::make_unique<TimelineModel>(settings, std::move(owned), clock);
    }
};

TEST(TimelineModel, ReadsTheSettingsWithTheirFallbacks)
{
    ModelRig plain;
    EXPECT_TRUE(plain.model->isEnabled());
    EXPECT_EQ(plain.model->retention(), TimelineRetention::week);
    EXPECT_EQ(plain.model->historyRecorder(), plain.recorder);

    ModelRig odd([](InMemorySettingsStore& s) { s.setInteger(TimelineModel::retentionKey, 14); });
    EXPECT_EQ(odd.model->retention(), TimelineRetention::week);
    odd.model->setRetention(TimelineRetention::day);
    EXPECT_EQ(odd.settings.exactInteger(TimelineModel::retentionKey), 1);
    odd.model->setRetention(TimelineRetention::quarter);
    EXPECT_EQ(odd.settings.exactInteger(TimelineModel::retentionKey), 90);

    ModelRig month([](InMemorySettingsStore& s) { s.setInteger(TimelineModel::retentionKey, 30); });
    EXPECT_EQ(month.model->retention(), TimelineRetention::month);
}

TEST(TimelineModel, ScrubbingReplaysADateOrReturnsToLiveNearTheRightEdge)
{
    ModelRig rig;
    TimelineModel& m = *rig.model;
    const Date end = m.windowEnd();
    struct Case {
        double x;
        std::optional<double> secondsBeforeEnd;
    };
    for (const Case& c : {Case{0.995, 18.0}, Case{0.9951, std::nullopt}, Case{-3, 3600.0}, Case{2, std::nullopt},
                          Case{0.99, 36.0}, Case{std::nan(""), 3600.0}}) {
        SCOPED_TRACE(c.x);
        m.scrub(c.x);
        if (c.secondsBeforeEnd) {
            ASSERT_TRUE(m.replayDate());
            EXPECT_NEAR(end - *m.replayDate(), *c.secondsBeforeEnd, 1e-6);
        } else {
            EXPECT_FALSE(m.isReplaying());
        }
    }
}

TEST(TimelineModel, OnlyTheLatestMomentIsAppliedAndGoingLiveDropsOneOnItsWay)
{
    ModelRig rig;
    TimelineModel& m = *rig.model;
    const Date t = rig.clock.now();
    for (int i = 0; i < 120; ++i) rig.recorder->record(sampleAt(t + -120 + i, i < 60 ? 0.1f : 0.9f));
    QSignalSpy moments(&m, &TimelineModel::replayMomentChanged);
    m.setReplayDate(t + -100);
    m.setReplayDate(t + -10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m.replayMoment().has_value(); }, 10000));
    drain(*rig.recorder);
    EXPECT_EQ(moments.count(), 1);
    EXPECT_EQ(m.replayMoment()->date, t + -10);
    ASSERT_TRUE(m.replayMoment()->sample);
    EXPECT_FLOAT_EQ(m.replayMoment()->sample->cpu, 0.9f);

    m.setReplayDate(t + -100);
    m.goLive();
    drain(*rig.recorder);
    EXPECT_FALSE(m.isReplaying());
    EXPECT_FALSE(m.replayMoment());
}

TEST(TimelineModel, JumpingWidensTheZoomOnlyWhenALongerOneHoldsTheDate)
{
    ModelRig rig;
    TimelineModel& m = *rig.model;
    m.jumpTo(rig.clock.now() + -7200);
    EXPECT_EQ(m.zoom(), TimelineZoom::day);
    EXPECT_TRUE(m.isReplaying());

    m.setZoom(TimelineZoom::hour);
    m.jumpTo(rig.clock.now() + -40 * 86400.0);
    EXPECT_EQ(m.zoom(), TimelineZoom::hour);
    EXPECT_EQ(m.replayDate(), rig.clock.now() + -40 * 86400.0);
    m.jumpTo(rig.clock.now() + 600);
    EXPECT_EQ(m.zoom(), TimelineZoom::hour);
}

TEST(TimelineModel, ReloadAppliesTheSummaryForTheTimeItWasAskedAndEraseClearsIt)
{
    ModelRig rig;
    TimelineModel& m = *rig.model;
    for (int i = 0; i < 600; ++i) rig.recorder->record(sampleAt(rig.clock.now() + -600 + i));
    rig.clock.advance(5);
    const Date asked = rig.clock.now();
    m.reload();
    rig.clock.advance(50);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m.series().empty(); }, 10000));
    EXPECT_EQ(m.windowEnd(), asked);
    EXPECT_TRUE(m.earliest());
    EXPECT_GT(m.fileBytes(), 0);

    m.setReplayDate(asked + -30);
    EXPECT_NEAR(*m.replayFraction(), 1 - 30.0 / 3600, 1e-9);
    rig.clock.advance(7200);
    m.reload();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m.windowEnd() != asked; }, 10000));
    EXPECT_LT(*m.replayFraction(), 0);

    m.eraseHistory();
    EXPECT_FALSE(m.isReplaying());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m.earliest(); }, 10000));
    EXPECT_EQ(m.fileBytes(), 0);
    EXPECT_TRUE(m.series().empty());
}

}  // namespace
}  // namespace zentrol
