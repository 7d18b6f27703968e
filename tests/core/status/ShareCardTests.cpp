#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/status/ShareCardContent.h"
#include "core/status/ShareCardPrivacy.h"
#include "tests/core/history/HistoryTestSupport.h"

namespace zentrol {
namespace {

TEST(ShareCardPrivacy, CleanName)
{
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"/Applications/Safari.app/Contents/MacOS/Safari", "Safari"},
        {"/Applications/Foo Bar.app", "Foo Bar"},
        {"~/bin/tool -v --fast", "tool"},
        {"node --inspect server.js", "node"},
        {"node -e x", "node -e x"},
        {"Visual Studio Code.app", "Visual Studio Code"},
        {"   ", "Unknown"},
        {"/", "Unknown"},
        {"\n Mail \t", "Mail"},
        {"0123456789012345678901234567890123456789", "0123456789012345678901234567890…"},
        {"01234567890123456789012345678901", "01234567890123456789012345678901"},
    };
    for (const Case& c : cases) EXPECT_EQ(ShareCardPrivacy::cleanName(c.in), c.out) << c.in;
    // Characters are what a person counts: 40 "é" made of two code points each.
    std::string accents;
    for (int i = 0; i < 40; ++i) accents += "e\xCC\x81";
    std::string expected;
    for (int i = 0; i < 31; ++i) expected += "e\xCC\x81";
    EXPECT_EQ(ShareCardPrivacy::cleanName(accents), expected + "…");
}

TEST(ShareCardPrivacy, CleanSentence)
{
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"High CPU: /opt/tools/bin/node --watch was busy.", "High CPU: node --watch was busy."},
        {"See /var/log/system.log, then retry.", "See system.log, then retry."},
        {"Ask ~user/x first", "Ask ~user/x first"},
        {"Two  spaces  kept", "Two  spaces  kept"},
        {"Open ~/Projects/app/run: now", "Open run: now"},
        // A folder with a space in it: the whole path goes, not just its head.
        {"Disk is busy: /Users/Jane Doe/bin/sync is writing 120 MB/s.", "Disk is busy: sync is writing 120 MB/s."},
        {"CPU is busy: /Users/Jane Q Doe/Library/Helper Tool/run has used 6 cores.",
         "CPU is busy: run has used 6 cores."},
        {"Logs in ~/My Files/logs/today.log.", "Logs in today.log."},
        {"/usr/bin/python3 /Users/Jane Doe/app.py is busy", "python3 app.py is busy"},
    };
    for (const Case& c : cases) EXPECT_EQ(ShareCardPrivacy::cleanSentence(c.in), c.out) << c.in;
}

TEST(ShareCardContent, TileSelection)
{
    const auto tile = [](const char* title, StatusLevel level) { return ShareCardTile{title, "1", "", "", level}; };
    using C = ShareCardContent::TileCandidate;
    const std::vector<C> candidates = {
        {TileKind::cpu, tile("CPU", StatusLevel::normal), false},
        {TileKind::memory, tile("Memory", StatusLevel::normal), true},
        {TileKind::disk, tile("Disk", StatusLevel::normal), true},
        {TileKind::gpu, tile("GPU", StatusLevel::critical), true},
        {TileKind::thermal, tile("Thermal", StatusLevel::elevated), true},
        {TileKind::battery, tile("Battery", StatusLevel::critical), false},
    };
    std::vector<std::string> titles;
    for (const auto& t : ShareCardContent::selectTiles(candidates)) titles.push_back(t.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"Memory", "GPU", "Thermal", "Disk"}));

    std::vector<C> six;
    for (TileKind k : {TileKind::battery, TileKind::network, TileKind::cpu, TileKind::disk, TileKind::memory,
                       TileKind::gpu})
        six.push_back({k, tile(std::string(title(k)).c_str(), StatusLevel::normal), true});
    titles.clear();
    for (const auto& t : ShareCardContent::selectTiles(six)) titles.push_back(t.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"CPU", "Memory", "Disk", "Network"}));
}

TEST(ShareCardContent, ValuesAndFileName)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(ShareCardApp("Xcode", "1", 1.7).fraction, 1);
    EXPECT_EQ(ShareCardApp("Xcode", "1", -0.2).fraction, 0);
    EXPECT_EQ(ShareCardApp("Xcode", "1", nan).fraction, 0);
    EXPECT_EQ(ShareCardApp("Xcode", "1", std::numeric_limits<double>::infinity()).fraction, 0);
    EXPECT_EQ(ShareCardApp("/Applications/Xcode.app", "12%", 0.5).id(), "Xcode|12%");

    const ShareCardContent content("M3 · 16 GB", "Busy: /Users/Jane Doe/bin/tool.", StatusLevel::elevated,
                                   ThermalLevel::fair, std::vector<ShareCardTile>(6), std::vector<ShareCardApp>(7),
                                   "Now", false);
    EXPECT_EQ(content.sentence, "Busy: tool.");
    EXPECT_EQ(content.tiles.size(), 4u);
    EXPECT_EQ(content.apps.size(), 5u);

    EXPECT_EQ(ShareCardContent::fileName(test::utc(2024, 5, 1, 7, 5), "Europe/Paris"), "Zentrol 2024-05-01 at 09.05.png");
    EXPECT_EQ(ShareCardBackgroundSetting::fromStored("Light"), ShareCardBackground::dark);
    EXPECT_EQ(ShareCardBackgroundSetting::fromStored("light"), ShareCardBackground::light);
    EXPECT_EQ(ShareCardBackgroundSetting::fromStored(std::nullopt), ShareCardBackground::dark);
    EXPECT_EQ(ShareCardBackgroundSetting::defaultsKey, "zentrol.share.background");
    EXPECT_EQ(title(ShareCardBackground::transparent), "Transparent");
}

}  // namespace
}  // namespace zentrol
