#include <gtest/gtest.h>

#include <limits>
#include <map>

#include <nlohmann/json.hpp>

#include "core/process/SuspendLedger.h"

namespace zentrol {
namespace {

SuspendLedger::StartTimeOf startTimes(std::map<int32_t, double> known)
{
    return [known](int32_t pid) -> std::optional<double> {
        const auto it = known.find(pid);
        return it == known.end() ? std::nullopt : std::optional<double>(it->second);
    };
}

TEST(SuspendLedger, EntriesAreByPidAndLeaveOutProcessesWithoutAStart)
{
    const auto entries = SuspendLedger::entries({812, 77, 5}, startTimes({{812, 2.0}, {77, 1.0}}));
    EXPECT_EQ(entries, (std::vector<SuspendLedgerEntry>{{77, 1.0}, {812, 2.0}}));
    EXPECT_EQ(SuspendLedger::defaultsKey, "zentrol.suspendedProcesses");
}

TEST(SuspendLedger, EncodesCompactJsonByPid)
{
    const auto data = SuspendLedger::encode({{900, 1712000000.25}, {12, 1711999000.5}});
    ASSERT_TRUE(data);
    EXPECT_EQ(*data, R"([{"pid":12,"startTime":1711999000.5},{"pid":900,"startTime":1712000000.25}])");
    EXPECT_EQ(SuspendLedger::decode(data), (std::vector<SuspendLedgerEntry>{{12, 1711999000.5}, {900, 1712000000.25}}));
}

TEST(SuspendLedger, AnEntryJsonCannotHoldIsLeftOutAndTheRestKept)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto data = SuspendLedger::encode({{40, nan}, {12, 5.5}, {30, std::numeric_limits<double>::infinity()}});
    ASSERT_TRUE(data);
    EXPECT_EQ(SuspendLedger::decode(data), (std::vector<SuspendLedgerEntry>{{12, 5.5}}));
    EXPECT_FALSE(SuspendLedger::encode({{40, nan}})) << "nothing to store";
    EXPECT_EQ(SuspendLedger::encode({}), "[]");
}

TEST(SuspendLedger, DecodingKeepsEveryGoodEntry)
{
    EXPECT_TRUE(SuspendLedger::decode(std::nullopt).empty());
    EXPECT_TRUE(SuspendLedger::decode(std::string()).empty());
    EXPECT_TRUE(SuspendLedger::decode(std::string(R"({"pid":3,"startTime":1})")).empty());
    EXPECT_TRUE(SuspendLedger::decode(std::string("[{\"pid\":")).empty());
    // One damaged element no longer strands the processes of the others.
    const std::string mixed =
        R"([{"pid":3},{"pid":4,"startTime":7},{"pid":4294967296,"startTime":1},{"pid":"5","startTime":1},)"
        R"({"pid":6.5,"startTime":1},7,{"pid":-8,"startTime":2,"extra":true}])";
    EXPECT_EQ(SuspendLedger::decode(mixed), (std::vector<SuspendLedgerEntry>{{4, 7.0}, {-8, 2.0}}));
}

TEST(SuspendLedger, ResumesOnlyTheSameProcessesAndNeverInit)
{
    const std::vector<SuspendLedgerEntry> entries{{10, 100.0}, {11, 100.0}, {12, 100.0}, {1, 5.0}, {0, 5.0}, {13, 1.0}};
    const auto now = startTimes({{10, 100.0004}, {11, 100.002}, {1, 5.0}, {0, 5.0}});
    EXPECT_EQ(SuspendLedger::resumable(entries, now), (std::vector<int32_t>{10}));
}

TEST(SuspendLedger, RestoringResumesBeforeTheStoredLedgerMayGo)
{
    const auto stored = SuspendLedger::encode({{10, 100.0}, {11, 200.0}, {12, 300.0}});
    std::vector<int32_t> signalled;
    const auto restored = SuspendLedger::restore(stored, startTimes({{10, 100.0}, {11, 200.0}, {12, 999.0}}),
                                                 [&](int32_t pid) {
                                                     signalled.push_back(pid);
                                                     return pid != 11;
                                                 });
    EXPECT_EQ(signalled, (std::vector<int32_t>{10, 11}));
    EXPECT_EQ(restored.resumed, 1);
    EXPECT_TRUE(restored.removeStored);

    // Nothing readable: the stored value is left alone and nothing is sent.
    const auto untouched = SuspendLedger::restore(std::string("not json"), startTimes({}), [](int32_t) {
        ADD_FAILURE() << "no signal without a ledger";
        return true;
    });
    EXPECT_FALSE(untouched.removeStored);
    EXPECT_EQ(untouched.resumed, 0);
}

}  // namespace
}  // namespace zentrol
