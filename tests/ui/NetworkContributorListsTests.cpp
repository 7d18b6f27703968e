// The lists of apps behind the network reading: live from the monitor's
// per-process store, or recorded near a replayed moment.
#include <QTest>

#include <gtest/gtest.h>

#include "Zentrol/App/ZentrolNavigation.h"
#include "Zentrol/Network/NetworkContributorLists.h"
#include "Zentrol/Timeline/TimelineModel.h"
#include "tests/ui/MonitorFakes.h"

namespace zentrol {
namespace {

TEST(NetworkContributorLists, SayWhatIsMeasuredLiveAndWhatWasRecorded)
{
    test::MonitorRig rig;
    ZentrolNavigation navigation;
    std::optional<TimelineMoment> moment;
    NetworkAppsList list(5, *rig.monitor, rig.timeline.get(), navigation, [&] { return moment; });
    EXPECT_TRUE(list.lines().empty());
    EXPECT_EQ(list.message(), QStringLiteral("Measuring…"));

    InspectorNetworkTraffic inspector(42, *rig.monitor);
    EXPECT_FALSE(inspector.texts());  // no reading yet: no section

    rig.timeline->setReplayDate(rig.clock.now());
    EXPECT_EQ(list.message(), QStringLiteral("No network use was recorded near this moment."));

    TimelineMoment recorded;
    recorded.date = rig.clock.now();
    TimelineOffenderSnapshot offenders;
    offenders.date = recorded.date;
    offenders.offenders = {TimelineOffender("Mail", 1, 0, 0, 0, 100, 0), TimelineOffender("Safari", 1, 0, 0, 0, 400, 0),
                           TimelineOffender("Idle", 1, 0, 0, 0, 0, 0)};
    recorded.offenders = offenders;
    moment = recorded;
    const auto lines = list.lines();
    ASSERT_EQ(lines.size(), 2u);  // the one without traffic is left out
    EXPECT_EQ(lines[0].name, QStringLiteral("Safari"));
    EXPECT_DOUBLE_EQ(lines[0].fraction, 1.0);
    EXPECT_DOUBLE_EQ(lines[1].fraction, 0.5);  // a quarter of the traffic, half the bar
    EXPECT_FALSE(lines[0].enabled);  // replayed rows are not buttons

    // A tap on an id the monitor does not hold changes nothing.
    list.openInProcesses(999999);
    EXPECT_EQ(navigation.section(), ZentrolSection::overview);
}

}  // namespace
}  // namespace zentrol
