#include <gtest/gtest.h>

#include "core/system/EnhancedAccessState.h"
#include "core/system/HelperFanStatus.h"
#include "core/process/HelperTaskInfo.h"
#include "core/process/HelperTaskInfoCodec.h"

namespace zentrol {
namespace {

using Bytes = std::vector<uint8_t>;

HelperTaskInfo full(int32_t pid)
{
    return {pid, 1'000'000'007, 4096, 12, 8192, ProcessIOCounters{1, 2, 3, 4}};
}

HelperTaskInfo bare(int32_t pid, int64_t threads = 1) { return {pid, 5, 6, threads, std::nullopt, std::nullopt}; }

TEST(HelperTaskInfoCodec, RoundTripsInExactSize)
{
    const std::vector<HelperTaskInfo> tasks = {full(42), bare(-7), full(0)};
    const Bytes bytes = HelperTaskInfoCodec::encode(tasks);
    ASSERT_EQ(bytes.size(), 8 + 65 * tasks.size());
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 8), (Bytes{'Z', 'N', 'T', '1', 3, 0, 0, 0}));
    EXPECT_EQ(HelperTaskInfoCodec::decode(bytes), tasks);

    const Bytes empty = HelperTaskInfoCodec::encode({});
    EXPECT_EQ(empty, (Bytes{'Z', 'N', 'T', '1', 0, 0, 0, 0}));
    EXPECT_EQ(HelperTaskInfoCodec::decode(empty), std::vector<HelperTaskInfo>{});
}

TEST(HelperTaskInfoCodec, RecordLayoutIsLittleEndian)
{
    const Bytes b = HelperTaskInfoCodec::encode({{0x01020304, 0x1122334455667788, 9, 10, 11, ProcessIOCounters{12, 13, 14, 15}}});
    const Bytes expected = {
        'Z', 'N', 'T', '1', 1, 0, 0, 0,
        0x04, 0x03, 0x02, 0x01,                          // pid
        0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11,  // cpuTimeNs
        9, 0, 0, 0, 0, 0, 0, 0,                          // residentBytes
        10, 0, 0, 0,                                     // threads
        1,                                               // usage present
        11, 0, 0, 0, 0, 0, 0, 0,
        12, 0, 0, 0, 0, 0, 0, 0,
        13, 0, 0, 0, 0, 0, 0, 0,
        14, 0, 0, 0, 0, 0, 0, 0,
        15, 0, 0, 0, 0, 0, 0, 0,
    };
    EXPECT_EQ(b, expected);
}

TEST(HelperTaskInfoCodec, EncodingClampsAndCuts)
{
    std::vector<HelperTaskInfo> many(8193, bare(1));
    const Bytes b = HelperTaskInfoCodec::encode(many);
    EXPECT_EQ(b.size(), 8 + 65 * 8192u);
    EXPECT_EQ(Bytes(b.begin() + 4, b.begin() + 8), (Bytes{0x00, 0x20, 0, 0}));

    const auto decoded = HelperTaskInfoCodec::decode(HelperTaskInfoCodec::encode({bare(1, 5'000'000'000), bare(2, -1)}));
    ASSERT_TRUE(decoded);
    EXPECT_EQ((*decoded)[0].threads, 4294967295);
    EXPECT_EQ((*decoded)[1].threads, 0);

    // Footprint without I/O: the flag covers both, so I/O decodes as zeros.
    const auto half = HelperTaskInfoCodec::decode(HelperTaskInfoCodec::encode({{3, 1, 1, 1, 77, std::nullopt}}));
    ASSERT_TRUE(half);
    EXPECT_EQ((*half)[0].footprintBytes, 77u);
    EXPECT_EQ((*half)[0].io, ProcessIOCounters{});
}

TEST(HelperTaskInfoCodec, DecodingReadsFlagsAndSignedPIDs)
{
    Bytes b = HelperTaskInfoCodec::encode({full(5)});
    const size_t flag = 8 + 24;
    b[flag] = 0;
    auto decoded = HelperTaskInfoCodec::decode(b);
    ASSERT_TRUE(decoded);
    EXPECT_FALSE((*decoded)[0].footprintBytes) << "stored values are ignored without the flag";
    EXPECT_FALSE((*decoded)[0].io);
    b[flag] = 3;
    decoded = HelperTaskInfoCodec::decode(b);
    ASSERT_TRUE(decoded);
    EXPECT_EQ((*decoded)[0], full(5)) << "other flag bits are ignored";

    for (size_t i = 0; i < 4; ++i) b[8 + i] = 0xFF, b[8 + 20 + i] = 0xFF;
    decoded = HelperTaskInfoCodec::decode(b);
    ASSERT_TRUE(decoded);
    EXPECT_EQ((*decoded)[0].pid, -1);
    EXPECT_EQ((*decoded)[0].threads, 4294967295);
}

TEST(HelperTaskInfoCodec, RejectsAnythingButAnExactReply)
{
    const Bytes good = HelperTaskInfoCodec::encode({full(1), full(2)});
    Bytes trailing = good;
    trailing.push_back(0);
    Bytes shortened(good.begin(), good.end() - 1);
    Bytes wrongMagic = good;
    wrongMagic[3] = '2';
    Bytes tooMany = {'Z', 'N', 'T', '1', 0x01, 0x20, 0, 0};  // 8193
    Bytes hugeCount = {'Z', 'N', 'T', '1', 0xFF, 0xFF, 0xFF, 0xFF};
    const Bytes bad[] = {Bytes(good.begin(), good.begin() + 7), wrongMagic, tooMany, hugeCount, trailing, shortened, {}};
    for (const Bytes& b : bad) EXPECT_FALSE(HelperTaskInfoCodec::decode(b)) << b.size();
}

TEST(HelperTaskInfo, RestrictedPIDs)
{
    auto sample = [](int32_t pid, bool hasCPU, bool denied) {
        ProcessSample s;
        s.pid = pid;
        if (hasCPU) s.cpuTimeNs = 1;
        s.accessDenied = denied;
        return s;
    };
    EXPECT_EQ(HelperTaskInfo::restrictedPIDs({sample(0, false, false), sample(12, false, true), sample(12, false, true),
                                              sample(40, false, false), sample(55, true, true), sample(-3, false, true)}),
              (std::vector<int32_t>{0, 12}));
    std::vector<ProcessSample> many;
    for (int32_t pid = 1; pid <= 9000; ++pid) many.push_back(sample(pid, false, true));
    const auto pids = HelperTaskInfo::restrictedPIDs(many);
    EXPECT_EQ(pids.size(), 8192u);
    EXPECT_EQ(pids.back(), 8192);
}

TEST(HelperTaskInfo, SanitizedPIDs)
{
    EXPECT_EQ(HelperTaskInfo::sanitizedPIDs({5, -1, 5, 7, 0}), (std::vector<int32_t>{5, 7, 0}));
    std::vector<int32_t> many(9000);
    for (int32_t i = 0; i < 9000; ++i) many[static_cast<size_t>(i)] = i;
    EXPECT_EQ(HelperTaskInfo::sanitizedPIDs(many).size(), 8192u);
}

TEST(HelperTaskInfo, MergeFillsOnlySamplesWithoutCPUTime)
{
    std::vector<ProcessSample> samples(3);
    samples[0].pid = 10;
    samples[0].accessDenied = true;
    samples[1].pid = 11;
    samples[1].cpuTimeNs = 99;
    samples[2].pid = 12;
    const HelperTaskInfo second{10, 2000, 3, 4, std::nullopt, std::nullopt};
    EXPECT_EQ(HelperTaskInfo::merge({full(10), second, full(11)}, samples), 1u);
    EXPECT_EQ(samples[0].cpuTimeNs, 2000u) << "the later reply for a pid wins";
    EXPECT_EQ(samples[0].threads, 4);
    EXPECT_FALSE(samples[0].footprintBytes);
    EXPECT_FALSE(samples[0].accessDenied);
    EXPECT_EQ(samples[1].cpuTimeNs, 99u);
    EXPECT_FALSE(samples[1].residentBytes) << "a sample with CPU time is never touched";
    EXPECT_FALSE(samples[2].cpuTimeNs);
    EXPECT_EQ(HelperTaskInfo::merge({}, samples), 0u);
}

TEST(HelperStatus, MessagesAndStates)
{
    EXPECT_EQ(message(HelperFanStatus::badFan), "That fan isn’t there.");
    EXPECT_EQ(message(HelperFanStatus::unsupported), "This Mac doesn’t allow fan control.");
    EXPECT_EQ(helperFanStatusFromRaw(4), HelperFanStatus::writeFailed);
    EXPECT_FALSE(helperFanStatusFromRaw(6));
    EXPECT_FALSE(helperFanStatusFromRaw(-1));
    EXPECT_EQ(enhancedAccessState(0), EnhancedAccessState::notInstalled);
    EXPECT_EQ(enhancedAccessState(1), EnhancedAccessState::enabled);
    EXPECT_EQ(enhancedAccessState(2), EnhancedAccessState::needsApproval);
    EXPECT_EQ(enhancedAccessState(3), EnhancedAccessState::unavailable);
    EXPECT_EQ(enhancedAccessState(7), EnhancedAccessState::notInstalled);
    EXPECT_EQ(title(EnhancedAccessState::needsApproval), "Needs Approval");
}

}  // namespace
}  // namespace zentrol
