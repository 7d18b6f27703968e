#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "tests/support/TestSupport.h"
#include "platform/linux/ProcessFactsReader.h"

namespace zentrol {
namespace {

TEST(ProcessFactsReader, ThisProcess)
{
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const auto facts = ProcessFactsReader::load(::getpid(), self);
    ASSERT_TRUE(facts.kind);
    EXPECT_FALSE(facts.kind->isTranslated) << "the tests run natively";
    EXPECT_EQ(facts.kind->runsIntel, !ProcessFactsReader::isAppleSilicon());
    EXPECT_FALSE(facts.kind->isUniversal);
    ASSERT_TRUE(facts.cpuTime);
    EXPECT_GE(facts.cpuTime->total(), 0.0);
    EXPECT_EQ(ProcessFactsReader::executableArchitectures(self).size(), 1u);
    EXPECT_TRUE(ProcessFactsReader::executableArchitectures("/nonexistent").empty());

    const auto noPath = ProcessFactsReader::load(::getpid(), std::nullopt);
    EXPECT_TRUE(noPath.kind && noPath.cpuTime);
    EXPECT_FALSE(noPath.bundle || noPath.bundlePath);
}

TEST(ProcessFactsReader, AGoneProcessKeepsItsBundleFacts)
{
    test::TempDir dir;
    const std::string app = dir.file("Apps/Demo.app");
    test::writeFile(app + "/Contents/MacOS/demo", test::readFile("/proc/self/exe").substr(0, 64));
    test::writeFile(app + "/Contents/Resources/tool", "x");
    test::writeFile(app + "/Contents/Info.plist",
                    "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleIdentifier</key>"
                    "<string>org.demo.app</string><key>CFBundleShortVersionString</key><string>2.1</string>"
                    "<key>CFBundleVersion</key><integer>7</integer></dict></plist>");
    const auto facts = ProcessFactsReader::load(0, app + "/Contents/MacOS/demo", dir.path());
    EXPECT_FALSE(facts.kind || facts.cpuTime);
    EXPECT_EQ(facts.bundlePath, app);
    ASSERT_TRUE(facts.bundle);
    EXPECT_EQ(*facts.bundle, (BundleVersionInfo{"org.demo.app", "2.1", std::nullopt}));

    EXPECT_FALSE(ProcessFactsReader::load(0, app + "/Contents/Resources/tool", dir.path()).bundlePath);
    std::filesystem::remove(app + "/Contents/Info.plist");
    const auto unopened = ProcessFactsReader::load(0, app + "/Contents/MacOS/demo", dir.path());
    EXPECT_EQ(unopened.bundlePath, app);
    EXPECT_FALSE(unopened.bundle);
}

TEST(ProcessFactsReader, CPUTimeFromClockTicks)
{
    test::TempDir dir;
    test::writeFile(dir.file("42/stat"),
                    "42 (a (b) c) S 1 42 42 0 -1 4194304 100 0 0 0 250 50 0 0 20 0 1 0 12345 1000 10\n");
    const auto split = ProcessFactsReader::cpuTimeSplit(42, dir.path());
    ASSERT_TRUE(split);
    const double tick = static_cast<double>(ProcessFactsReader::timebase().nanoseconds(1)) / 1e9;
    EXPECT_DOUBLE_EQ(split->userSeconds, 250 * tick);
    EXPECT_DOUBLE_EQ(split->systemSeconds, 50 * tick);
    test::writeFile(dir.file("43/stat"), "43 (short) S 1 2 3\n");
    EXPECT_EQ(ProcessFactsReader::cpuTimeSplit(43, dir.path()), std::nullopt);
}

TEST(ProcessFactsReader, IntelProcessesOnThisMachine)
{
    const auto intel = ProcessFactsReader::intelPIDs({::getpid(), 0, -3});
    if (ProcessFactsReader::isAppleSilicon()) EXPECT_TRUE(intel.empty());
    else EXPECT_EQ(intel, (std::set<int32_t>{-3, 0, ::getpid()})) << "every listed pid on an Intel machine";
}

}  // namespace
}  // namespace zentrol
