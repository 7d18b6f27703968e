#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include <sys/stat.h>

#include "core/widget/WidgetSnapshotFile.h"
#include "core/widget/WidgetSnapshotPolicy.h"
#include "core/widget/ZentrolWidgetLink.h"
#include "tests/support/TestSupport.h"

namespace zentrol {
namespace {

Date widgetSnapshotAt(double seconds) { return Date::fromTimeIntervalSince1970(seconds); }

ZentrolWidgetSnapshot small()
{
    return ZentrolWidgetSnapshot(widgetSnapshotAt(1000.5), "ok", 0, {{"CPU", "64%", "all cores", 1, std::nullopt}},
                                 {{"Xcode", 12.5}}, {0.5});
}

const std::string smallJSON =
    R"({"cpuHistory":[0.5],"generated":1000.5,"healthLevel":0,"healthSentence":"ok",)"
    R"("metrics":[{"detail":"all cores","level":1,"tag":"CPU","value":"64%"}],)"
    R"("topApps":[{"cpuPercent":12.5,"name":"Xcode"}],"version":1})";

TEST(WidgetSnapshotFile, EncodesCompactSortedJSON)
{
    EXPECT_EQ(WidgetSnapshotFile::encode(small()), smallJSON);

    ZentrolWidgetSnapshot s = small();
    s.generated = widgetSnapshotAt(1714557600);
    s.metrics[0].fraction = 0.64;
    s.metrics.push_back({"NET", "1.2 MB/s", "in \"\x01", 0, std::nullopt});
    s.topApps = {{"Xcode", 612}, {"tiny", 0.00001}, {"big", 1e16}, {"neg", -0.0}};
    EXPECT_EQ(WidgetSnapshotFile::encode(s),
              R"({"cpuHistory":[0.5],"generated":1714557600,"healthLevel":0,"healthSentence":"ok",)"
              R"("metrics":[{"detail":"all cores","fraction":0.64,"level":1,"tag":"CPU","value":"64%"},)"
              R"({"detail":"in \"\u0001","level":0,"tag":"NET","value":"1.2 MB\/s"}],)"
              R"("topApps":[{"cpuPercent":612,"name":"Xcode"},{"cpuPercent":1e-05,"name":"tiny"},)"
              R"({"cpuPercent":1e+16,"name":"big"},{"cpuPercent":0,"name":"neg"}],"version":1})");
}

// "-0" reads back as the integer 0: negative zero is written as 0, so a
// snapshot read from a file writes back the same bytes.
TEST(WidgetSnapshotFile, NegativeZeroIsWrittenAsZero)
{
    const std::string found =
        R"({"cpuHistory":[-0.0],"generated":0,"healthLevel":0,"healthSentence":"","metrics":[],"topApps":[],"version":1})";
    const auto decoded = WidgetSnapshotFile::decode(found);
    ASSERT_TRUE(decoded);
    const auto encoded = WidgetSnapshotFile::encode(*decoded);
    ASSERT_TRUE(encoded);
    EXPECT_EQ(*encoded,
              R"({"cpuHistory":[0],"generated":0,"healthLevel":0,"healthSentence":"","metrics":[],"topApps":[],"version":1})");
    EXPECT_EQ(WidgetSnapshotFile::encode(*WidgetSnapshotFile::decode(*encoded)), encoded);

    ZentrolWidgetSnapshot s = small();
    s.generated = widgetSnapshotAt(-0.0);
    s.cpuHistory = {-0.0, 0.5};
    s.metrics[0].fraction = -0.0;
    s.topApps[0].cpuPercent = -0.0;
    EXPECT_EQ(WidgetSnapshotFile::encode(s),
              R"({"cpuHistory":[0,0.5],"generated":0,"healthLevel":0,"healthSentence":"ok",)"
              R"("metrics":[{"detail":"all cores","fraction":0,"level":1,"tag":"CPU","value":"64%"}],)"
              R"("topApps":[{"cpuPercent":0,"name":"Xcode"}],"version":1})");
}

TEST(WidgetSnapshotFile, NonFiniteNumbersCannotBeEncoded)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    ZentrolWidgetSnapshot s = small();
    s.cpuHistory.push_back(nan);
    EXPECT_EQ(WidgetSnapshotFile::encode(s), std::nullopt);
    s = small();
    s.metrics[0].fraction = std::numeric_limits<double>::infinity();
    EXPECT_EQ(WidgetSnapshotFile::encode(s), std::nullopt);
    s = small();
    s.generated = widgetSnapshotAt(nan);
    EXPECT_EQ(WidgetSnapshotFile::encode(s), std::nullopt);
}

TEST(WidgetSnapshotFile, MalformedTextStillMakesValidJSON)
{
    ZentrolWidgetSnapshot s = small();
    s.topApps[0].name = "bad\xFF\xC3";
    const auto bytes = WidgetSnapshotFile::encode(s);
    ASSERT_TRUE(bytes);
    const auto back = WidgetSnapshotFile::decode(*bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->topApps[0].name, "bad\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(WidgetSnapshotFile, DecodesWhatItEncodes)
{
    const auto preview = ZentrolWidgetSnapshot::preview(widgetSnapshotAt(1714557600.25));
    EXPECT_EQ(WidgetSnapshotFile::decode(*WidgetSnapshotFile::encode(preview)), preview);
    EXPECT_EQ(WidgetSnapshotFile::decode(smallJSON), small());
}

TEST(WidgetSnapshotFile, DecodeRules)
{
    const auto withVersion = [](const std::string& v) {
        std::string text = smallJSON;
        text.replace(text.find("\"version\":1"), 11, "\"version\":" + v);
        return text;
    };
    EXPECT_EQ(WidgetSnapshotFile::decode(withVersion("2")), std::nullopt);
    EXPECT_EQ(WidgetSnapshotFile::decode(withVersion("0"))->version, 0);
    EXPECT_EQ(WidgetSnapshotFile::decode(withVersion("-3"))->version, -3);
    EXPECT_EQ(WidgetSnapshotFile::decode(withVersion("1.0"))->version, 1);
    EXPECT_EQ(WidgetSnapshotFile::decode(withVersion("1.5")), std::nullopt);
    EXPECT_EQ(WidgetSnapshotFile::decode(withVersion("\"1\"")), std::nullopt);

    for (const char* key : {"\"cpuHistory\":[0.5],", "\"healthLevel\":0,", "\"topApps\":[{\"cpuPercent\":12.5,\"name\":\"Xcode\"}],"}) {
        std::string text = smallJSON;
        text.erase(text.find(key), std::string(key).size());
        EXPECT_EQ(WidgetSnapshotFile::decode(text), std::nullopt) << key;
    }

    std::string nullFraction = smallJSON;
    nullFraction.insert(nullFraction.find("\"level\":1"), "\"fraction\":null,\"extra\":[1],");
    const auto decoded = WidgetSnapshotFile::decode(nullFraction);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->metrics[0].fraction, std::nullopt);

    std::string stringDate = smallJSON;
    stringDate.replace(stringDate.find("1000.5"), 6, "\"1000.5\"");
    EXPECT_EQ(WidgetSnapshotFile::decode(stringDate), std::nullopt);
    EXPECT_EQ(WidgetSnapshotFile::decode(R"({"cpuHistory":[0.5],"generated":1,"healthLevel":0,"healthSentence":"",)"
                                         R"("metrics":[{"detail":"","level":0,"tag":"CPU"}],"topApps":[],"version":1})"),
              std::nullopt);
    EXPECT_EQ(WidgetSnapshotFile::decode(""), std::nullopt);
    EXPECT_EQ(WidgetSnapshotFile::decode("[]"), std::nullopt);
    EXPECT_EQ(WidgetSnapshotFile::decode(smallJSON.substr(0, 40)), std::nullopt);
}

TEST(WidgetSnapshotFile, WritesAtomicallyAndReadsBack)
{
    test::TempDir dir;
    const std::string folder = dir.file("Group/ZX4K7T2Q9M.com.halvora.zentrol");
    EXPECT_EQ(WidgetSnapshotFile::read(folder), std::nullopt);
    ASSERT_TRUE(WidgetSnapshotFile::write(small(), folder));
    EXPECT_EQ(test::readFile(folder + "/widget-snapshot.json"), smallJSON);
    EXPECT_EQ(WidgetSnapshotFile::read(folder), small());

    // A snapshot that cannot be encoded leaves the file alone.
    ZentrolWidgetSnapshot broken = small();
    broken.cpuHistory = {std::numeric_limits<double>::quiet_NaN()};
    EXPECT_FALSE(WidgetSnapshotFile::write(broken, folder));
    EXPECT_EQ(test::readFile(folder + "/widget-snapshot.json"), smallJSON);
    EXPECT_FALSE(WidgetSnapshotFile::write(broken, dir.file("never")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("never")));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);

    // A folder that cannot be made, and a corrupt file.
    test::writeFile(dir.file("plain"), "x");
    EXPECT_FALSE(WidgetSnapshotFile::write(small(), dir.file("plain/sub")));
    test::writeFile(folder + "/widget-snapshot.json", "{\"version\":");
    EXPECT_EQ(WidgetSnapshotFile::read(folder), std::nullopt);
}

TEST(ZentrolWidgetSnapshot, InvariantsKeysAndStaleness)
{
    std::vector<ZentrolWidgetSnapshot::App> apps;
    for (int i = 0; i < 7; ++i) apps.push_back({"app" + std::to_string(i), double(i)});
    std::vector<double> history;
    for (int i = 0; i < 75; ++i) history.push_back(i);
    const ZentrolWidgetSnapshot s(widgetSnapshotAt(0), "", 0, {}, apps, history);
    EXPECT_EQ(s.topApps.size(), 5u);
    EXPECT_EQ(s.topApps.back().name, "app4");
    ASSERT_EQ(s.cpuHistory.size(), 60u);
    EXPECT_EQ(s.cpuHistory.front(), 15);
    EXPECT_EQ(s, ZentrolWidgetSnapshot(widgetSnapshotAt(0), "", 0, {}, apps, history));
    EXPECT_TRUE(ZentrolWidgetSnapshot::empty().isEmpty());
    EXPECT_EQ(ZentrolWidgetSnapshot::empty().version, 1);

    const auto base = small();
    EXPECT_FALSE(base.isStale(widgetSnapshotAt(1600.5)));
    EXPECT_TRUE(base.isStale(widgetSnapshotAt(1600.501)));
    EXPECT_FALSE(base.isStale(widgetSnapshotAt(10)));

    auto other = base;
    other.generated = widgetSnapshotAt(5);
    other.cpuHistory = {0.9};
    other.metrics[0].fraction = 0.3;
    EXPECT_EQ(other.displayKey(), base.displayKey());
    EXPECT_EQ(base.displayKey(), "ok\x1F" "0\x1F" "CPU=64%|all cores|1\x1F" "Xcode=13");
    other.topApps[0].cpuPercent = 12.49;
    EXPECT_NE(other.displayKey(), base.displayKey());
    EXPECT_EQ(base.metric("CPU")->value, "64%");
    EXPECT_EQ(base.metric("cpu"), nullptr);
}

TEST(ZentrolWidgetSnapshot, Preview)
{
    const auto p = ZentrolWidgetSnapshot::preview(widgetSnapshotAt(42));
    EXPECT_EQ(p.generated, widgetSnapshotAt(42));
    EXPECT_EQ(p.metrics.size(), 4u);
    EXPECT_EQ(p.metric("NET")->fraction, std::nullopt);
    EXPECT_EQ(p.topApps.front().cpuPercent, 612);
    ASSERT_EQ(p.cpuHistory.size(), 60u);
    EXPECT_DOUBLE_EQ(p.cpuHistory[0], 0.18);
    EXPECT_DOUBLE_EQ(p.cpuHistory[59], std::clamp(0.18 + 0.1 * std::sin(59 / 6.0) + 0.03 * 15, 0.04, 0.95));
}

TEST(WidgetSnapshotPolicy, WriteAndReloadThrottle)
{
    WidgetSnapshotPolicy policy;
    const auto same = small();
    auto changed = small();
    changed.healthSentence = "changed";

    EXPECT_TRUE(policy.shouldWrite(same, widgetSnapshotAt(0)));
    EXPECT_FALSE(policy.shouldWrite(changed, widgetSnapshotAt(30)));
    EXPECT_FALSE(policy.shouldWrite(same, widgetSnapshotAt(61)));
    EXPECT_EQ(policy.lastWrite, widgetSnapshotAt(0));  // a refusal records nothing
    EXPECT_TRUE(policy.shouldWrite(same, widgetSnapshotAt(480)));
    EXPECT_TRUE(policy.shouldWrite(changed, widgetSnapshotAt(541)));

    WidgetSnapshotPolicy back;  // the clock set back
    back.lastWrite = widgetSnapshotAt(110);
    back.lastWrittenKey = same.displayKey();
    EXPECT_TRUE(back.isWriteDue(widgetSnapshotAt(100)));
    EXPECT_FALSE(back.shouldWrite(same, widgetSnapshotAt(100)));
    EXPECT_TRUE(back.shouldWrite(changed, widgetSnapshotAt(100)));

    WidgetSnapshotPolicy reload;
    EXPECT_TRUE(reload.shouldReload("a", widgetSnapshotAt(0)));
    EXPECT_FALSE(reload.shouldReload("b", widgetSnapshotAt(299)));
    EXPECT_TRUE(reload.shouldReload("b", widgetSnapshotAt(300)));
    EXPECT_FALSE(reload.shouldReload("b", widgetSnapshotAt(779)));
    EXPECT_TRUE(reload.shouldReload("b", widgetSnapshotAt(780)));
    EXPECT_TRUE(reload.shouldReload("c", widgetSnapshotAt(700)));  // before the last reload: the clock went back
}

TEST(ZentrolWidgetLink, Urls)
{
    EXPECT_EQ(ZentrolWidgetLink::url(std::nullopt), "zentrol://open?section=overview");
    EXPECT_EQ(ZentrolWidgetLink::url("cpu"), "zentrol://open?section=overview&tile=cpu");
    EXPECT_EQ(ZentrolWidgetLink::url("a b&c"), "zentrol://open?section=overview&tile=a%20b%26c");
}

}  // namespace
}  // namespace zentrol
