#include <gtest/gtest.h>

#include "platform/linux/LinuxMemoryParser.h"
#include "core/system/MemorySnapshot.h"
#include "core/system/SwapUsage.h"
#include "tests/support/TestSupport.h"

namespace zentrol {
namespace {

constexpr uint64_t GiB = 1ULL << 30;

MemorySnapshot snapshot(uint64_t total, uint64_t wired, uint64_t compressed, uint64_t internal, uint64_t purgeable,
                        uint64_t external = 0)
{
    MemorySnapshot s;
    s.pageSize = 16384;
    s.totalBytes = total;
    s.wired = wired;
    s.compressed = compressed;
    s.internalPages = internal;
    s.purgeable = purgeable;
    s.externalPages = external;
    return s;
}

TEST(MemorySnapshot, DerivedFigures)
{
    const MemorySnapshot s = snapshot(16 * GiB, 100, 50, 1000, 200, 300);
    EXPECT_EQ(s.appBytes(), 16384u * 800);
    EXPECT_EQ(s.wiredBytes(), 16384u * 100);
    EXPECT_EQ(s.compressedBytes(), 16384u * 50);
    EXPECT_EQ(s.cachedBytes(), 16384u * 500);
    EXPECT_EQ(s.usedBytes(), 16384u * 950);
    EXPECT_DOUBLE_EQ(s.usedFraction(), 16384.0 * 950 / (16.0 * GiB));
}

TEST(MemorySnapshot, EdgeCases)
{
    const MemorySnapshot noTotal = snapshot(0, 100, 50, 1000, 0);
    EXPECT_EQ(noTotal.usedBytes(), 0u);
    EXPECT_EQ(noTotal.usedFraction(), 0);

    const MemorySnapshot morePurgeable = snapshot(16 * GiB, 100, 50, 10, 20);
    EXPECT_EQ(morePurgeable.appBytes(), 0u);
    EXPECT_EQ(morePurgeable.usedBytes(), 16384u * 150);

    const MemorySnapshot overfull = snapshot(16384 * 100, 100, 50, 1000, 0);
    EXPECT_EQ(overfull.usedBytes(), overfull.totalBytes);
    EXPECT_EQ(overfull.usedFraction(), 1.0);

    MemorySnapshot a = snapshot(GiB, 1, 1, 1, 0), b = a;
    b.speculative = 7;
    EXPECT_NE(a, b) << "equality covers every field, even unused ones";
}

TEST(MemoryPressure, RawValuesAndKernelLevels)
{
    for (int64_t raw : {3, 0, 8}) EXPECT_FALSE(memoryPressureFromRaw(raw)) << raw;
    EXPECT_EQ(memoryPressureFromRaw(4), MemoryPressure::critical);
    const std::pair<int64_t, MemoryPressure> levels[] = {
        {3, MemoryPressure::warning}, {2, MemoryPressure::warning}, {0, MemoryPressure::normal},
        {1, MemoryPressure::normal}, {-5, MemoryPressure::normal}, {8, MemoryPressure::critical},
    };
    for (const auto& [level, pressure] : levels) EXPECT_EQ(memoryPressureFromKernelLevel(level), pressure) << level;
    EXPECT_EQ(title(MemoryPressure::warning), "Warning");
}

TEST(SwapUsage, ClampsAndTexts)
{
    const SwapUsage over(2 * GiB, 3 * GiB, true);
    EXPECT_EQ(over.usedBytes, 2 * GiB);
    EXPECT_EQ(over.usedFraction(), 1.0);

    const SwapUsage noTotal(0, 512 * 1024 * 1024, false);
    EXPECT_EQ(noTotal.usedBytes, 512u * 1024 * 1024);
    EXPECT_EQ(noTotal.usedFraction(), 0);
    EXPECT_EQ(noTotal.text(), "512.0 MB of 0 B");

    EXPECT_EQ(SwapUsage(8 * GiB, 0, false).text(), "None");
    EXPECT_FALSE(SwapUsage(8 * GiB, 0, false).isInUse());
    EXPECT_EQ(SwapUsage(8 * GiB, 2 * GiB, false).text(), "2.00 GB of 8.00 GB");
}

TEST(LinuxMemoryParser, MeminfoAsPageCounts)
{
    const std::string meminfo = test::readFile(test::fixturePath("system/meminfo-with-zswap.txt"));
    const auto s = LinuxMemoryParser::snapshot(meminfo, 4096, 16'695'140'352);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->free, 262'144u);
    EXPECT_EQ(s->active, 2'097'152u);
    EXPECT_EQ(s->inactive, 1'048'576u);
    EXPECT_EQ(s->wired, 16'384u + 65'536u + 8'192u + 32'768u);
    EXPECT_EQ(s->compressed, 51'200u);
    EXPECT_EQ(s->internalPages, 1'114'112u + 65'536u);
    EXPECT_EQ(s->externalPages, 1'048'576u + 917'504u);
    EXPECT_EQ(s->purgeable, 0u);
    EXPECT_EQ(s->speculative, 0u);
    EXPECT_EQ(s->usedBytes(), 4096ull * (1'179'648 + 122'880 + 51'200));

    const auto swap = LinuxMemoryParser::swap(meminfo, false);
    ASSERT_TRUE(swap);
    EXPECT_EQ(*swap, SwapUsage(8 * GiB, 2 * GiB, false));

    EXPECT_FALSE(LinuxMemoryParser::snapshot("MemTotal: 1 kB\n", 4096, 1024)) << "no MemFree, no snapshot";
    EXPECT_FALSE(LinuxMemoryParser::snapshot(meminfo, 0, 1024));
    EXPECT_FALSE(LinuxMemoryParser::swap("SwapTotal: 10 kB\n", false));
    const auto noZswap = LinuxMemoryParser::snapshot("MemFree: 8 kB\nActive: 4 kB", 4096, 1 << 20);
    ASSERT_TRUE(noZswap);
    EXPECT_EQ(noZswap->compressed, 0u);
    EXPECT_EQ(noZswap->active, 1u);
}

TEST(LinuxMemoryParser, PressureStallLevels)
{
    const auto psi = [](const char* some, const char* full) {
        return std::string("some avg10=") + some + " avg60=0.00 avg300=0.00 total=1\nfull avg10=" + full +
               " avg60=0.00 avg300=0.00 total=1\n";
    };
    const std::tuple<std::string, std::string, int> cases[] = {
        {"0.00", "0.00", 1}, {"9.99", "0.00", 1}, {"10.00", "0.00", 2}, {"39.99", "9.99", 2},
        {"40.00", "0.00", 4}, {"12.00", "10.00", 4},
    };
    for (const auto& [some, full, level] : cases)
        EXPECT_EQ(LinuxMemoryParser::pressureLevel(psi(some.c_str(), full.c_str())), level) << some << " " << full;
    EXPECT_EQ(LinuxMemoryParser::pressureLevel(std::nullopt), 1) << "a kernel without PSI reads as normal";
    EXPECT_EQ(LinuxMemoryParser::pressureLevel("garbage"), 1);
}

}  // namespace
}  // namespace zentrol
