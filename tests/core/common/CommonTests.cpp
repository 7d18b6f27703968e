#include <gtest/gtest.h>

#include <thread>

#include "core/common/Clock.h"
#include "core/common/PlistValue.h"
#include "core/common/Utf8.h"
#include "core/common/ZentrolPaths.h"
#include "core/common/NumberStyle.h"
#include "tests/support/TestSupport.h"

namespace zentrol {
namespace {

TEST(Utf8, ReplacesEachMalformedSequence)
{
    EXPECT_EQ(Utf8::sanitized("caf\xc3\xa9"), "caf\xc3\xa9");
    EXPECT_EQ(Utf8::sanitized("a\xff" "b"), "a\xef\xbf\xbd" "b");
    EXPECT_EQ(Utf8::sanitized("\xe2\x82"), "\xef\xbf\xbd") << "a truncated sequence is one replacement";
    EXPECT_EQ(Utf8::sanitized("\xed\xa0\x80"), "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd") << "surrogates are not UTF-8";
    EXPECT_FALSE(Utf8::isValid("\xc0\xaf"));
    EXPECT_EQ(Utf8::decode("\xf0\x9f\x98\x80"), std::vector<char32_t>{0x1F600});
}

TEST(ZentrolPaths, ZentrolHomeMovesEverything)
{
    test::ScopedZentrolHome home;
    EXPECT_EQ(ZentrolPaths::applicationSupport(), home.path() + "/data/Zentrol");
    EXPECT_EQ(ZentrolPaths::timelineFile(), home.path() + "/data/Zentrol/timeline.zntl");
    EXPECT_EQ(ZentrolPaths::bootTimeFile(), home.path() + "/data/Zentrol/boot-time.json");
    EXPECT_EQ(ZentrolPaths::settingsFile(), home.path() + "/config/Zentrol/com.halvora.zentrol.plist");
    EXPECT_EQ(ZentrolPaths::groupContainer("group.x"), home.path() + "/data/Zentrol/Group/group.x");
}

TEST(ZentrolPaths, JoinPutsOneSlashBetween)
{
    EXPECT_EQ(ZentrolPaths::join("/a/", "/b"), "/a/b");
    EXPECT_EQ(ZentrolPaths::join("/", "b"), "/b");
    EXPECT_EQ(ZentrolPaths::userLinkFolder("/home/me"), "/home/me/.local/bin");
    EXPECT_EQ(ZentrolPaths::folderOf("/a/b/file"), "/a/b");
    EXPECT_EQ(ZentrolPaths::folderOf("/file"), "/");
    EXPECT_EQ(ZentrolPaths::folderOf("file"), ".");
}

TEST(ManualClock, MovesOnlyWhenTold)
{
    ManualClock clock(Date::fromTimeIntervalSince1970(100), 5);
    clock.advance(1.5);
    EXPECT_EQ(clock.now(), Date::fromTimeIntervalSince1970(101.5));
    EXPECT_EQ(clock.monotonicNs(), 1'500'000'005u);
    clock.setWall(Date::fromTimeIntervalSince1970(50));
    EXPECT_EQ(clock.monotonicNs(), 1'500'000'005u) << "setting the wall clock never moves the monotonic one";
    EXPECT_EQ(clock.continuousNs(), 1'500'000'005u);
    clock.advanceAsleep(2);
    EXPECT_EQ(clock.monotonicNs(), 1'500'000'005u) << "asleep, the monotonic clock stands still";
    EXPECT_EQ(clock.continuousNs(), 3'500'000'005u);
    EXPECT_EQ(clock.now(), Date::fromTimeIntervalSince1970(52));
}

TEST(PlistValue, EveryTypeRoundTripsThroughBinaryAndStaysDistinct)
{
    PlistValue::Dictionary dict{
        {"bool", PlistValue::boolean(true)},
        {"one", PlistValue::integer(1)},
        {"negative", PlistValue::integer(-42)},
        {"real", PlistValue::real(0.1)},
        {"string", PlistValue::string("héllo")},
        {"data", PlistValue::data(std::string("\0\x01\xff", 3))},
        {"date", PlistValue::date(Date::fromTimeIntervalSince1970(1'700'000'000.25))},
        {"old date", PlistValue::date(Date::fromTimeIntervalSinceReferenceDate(-99.876544))},
        {"array", PlistValue::array({PlistValue::integer(0), PlistValue::boolean(false)})},
        {"dict", PlistValue::dictionary({{"k", PlistValue::string("v")}})},
    };
    const PlistValue original = PlistValue::dictionary(dict);
    const auto back = PlistValue::parse(original.toBinary());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->find("one")->type(), PlistValue::Type::integer);
    EXPECT_FALSE(back->find("one")->asBool());
    EXPECT_EQ(back->find("bool")->type(), PlistValue::Type::boolean);
    EXPECT_EQ(*back->find("negative")->asInteger(), -42);
    EXPECT_NEAR(back->find("date")->asDate()->timeIntervalSince1970(), 1'700'000'000.25, 1e-6);
    EXPECT_NEAR(back->find("old date")->asDate()->timeIntervalSinceReferenceDate(), -99.876544, 2e-6);
    EXPECT_EQ(*back->find("data")->asData(), std::string("\0\x01\xff", 3));
    // Dates aside (microsecond precision), everything compares equal.
    for (const char* key : {"bool", "one", "negative", "real", "string", "data", "array", "dict"})
        EXPECT_EQ(*back->find(key), *original.find(key)) << key;
}

TEST(PlistValue, StringsThatAreNotUTF8AreWrittenSoTheyReadBack)
{
    struct Case {
        const char* name;
        std::string text;
        std::string binary;  // what reads back from the binary form
        std::string xml;     // and from XML
    };
    const std::string fffd = "\xEF\xBF\xBD";
    const Case cases[] = {
        {"a Latin-1 file name", "/home/u/caf\xe9.txt", "/home/u/caf" + fffd + ".txt", "/home/u/caf" + fffd + ".txt"},
        {"a lone high byte", "\xff", fffd, fffd},
        {"a cut-off sequence", "ab\xe2\x82", "ab" + fffd, "ab" + fffd},
        {"an embedded NUL", std::string("a\0b", 3), "a" + fffd + "b", "a" + fffd + "b"},
        {"a control character", "a\x01" "b", "a\x01" "b", "a" + fffd + "b"},
        {"valid text", "h\xC3\xA9llo \xF0\x9F\x98\x80\tx", "h\xC3\xA9llo \xF0\x9F\x98\x80\tx",
         "h\xC3\xA9llo \xF0\x9F\x98\x80\tx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PlistValue list = PlistValue::dictionary({{"value", PlistValue::string(c.text)},
                                                        {c.text, PlistValue::integer(7)},
                                                        {"after", PlistValue::string("kept")}});
        for (const bool xml : {false, true}) {
            const auto back = PlistValue::parse(xml ? list.toXML() : list.toBinary());
            ASSERT_TRUE(back) << (xml ? "xml" : "binary") << " must stay readable";
            const std::string& expected = xml ? c.xml : c.binary;
            ASSERT_TRUE(back->find("value") && back->find("value")->asString());
            EXPECT_EQ(*back->find("value")->asString(), expected);
            ASSERT_TRUE(back->find(expected)) << "the key";
            EXPECT_EQ(back->find(expected)->asInteger(), 7);
            ASSERT_TRUE(back->find("after") && back->find("after")->asString());
            EXPECT_EQ(*back->find("after")->asString(), "kept");
        }
    }
}

TEST(PlistValue, ReadsXMLAndRefusesGarbage)
{
    const std::string xml = R"(<?xml version="1.0"?><plist version="1.0"><dict><key>a</key><integer>-7</integer><key>b</key><true/></dict></plist>)";
    const auto value = PlistValue::parse(xml);
    ASSERT_TRUE(value);
    EXPECT_EQ(value->find("a")->asInteger(), -7);
    EXPECT_EQ(value->find("b")->asBool(), true);
    EXPECT_FALSE(PlistValue::parse("garbage"));
    EXPECT_FALSE(PlistValue::parse(""));
    EXPECT_FALSE(PlistValue::parse("bplist00\x01\x02"));
}

namespace {

std::string fromHex(std::string_view hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return bytes;
}

std::string bigEndian(uint64_t v, int width)
{
    std::string bytes;
    for (int shift = 8 * (width - 1); shift >= 0; shift -= 8) bytes.push_back(static_cast<char>(v >> shift));
    return bytes;
}

// A binary list of the objects as given, the first its root; offsets and
// references take `width` bytes.
std::string binaryList(const std::vector<std::string>& objects, int width = 1)
{
    std::string bytes = "bplist00";
    std::string offsets;
    for (const auto& object : objects) {
        offsets += bigEndian(bytes.size(), width);
        bytes += object;
    }
    const size_t table = bytes.size();
    bytes += offsets + std::string(6, '\0') + bigEndian(width, 1) + bigEndian(width, 1);
    for (uint64_t v : {uint64_t(objects.size()), uint64_t{0}, uint64_t(table)}) bytes += bigEndian(v, 8);
    return bytes;
}

}  // namespace

TEST(PlistValue, RefusesListsThatWouldExhaustTheReader)
{
    // Eight arrays, each naming the next one fourteen times: a billion
    // copies once expanded.
    std::vector<std::string> objects;
    for (char i = 1; i <= 8; ++i) objects.push_back("\xAE" + std::string(14, i));
    objects.push_back("\x10\x01");
    EXPECT_FALSE(PlistValue::parse(binaryList(objects)));
    // Shared once or twice, as writers that share equal values do, it reads.
    const auto shared = PlistValue::parse(binaryList({std::string("\xA2\x01\x01", 3), "\x10\x07"}));
    ASSERT_TRUE(shared);
    EXPECT_EQ(*shared, PlistValue::array({PlistValue::integer(7), PlistValue::integer(7)}));

    // A UTF-16 key holding U+0000 made the library abort.
    EXPECT_FALSE(PlistValue::parse(fromHex("62706c6973743030d101026300e9000000781001080b12000000000000010100000000"
                                           "0000000300000000000000000000000000000014")));

    // Nesting far deeper than is read made the library run out of stack,
    // reading a binary list and freeing an XML one.
    std::vector<std::string> chain;
    for (uint32_t i = 1; i <= 100'000; ++i) chain.push_back("\xA1" + bigEndian(i, 4));
    chain.push_back("\x10\x01");
    EXPECT_FALSE(PlistValue::parse(binaryList(chain, 4)));
    std::string deep = "<plist version=\"1.0\">";
    for (int i = 0; i < 300'000; ++i) deep += "<array>";
    for (int i = 0; i < 300'000; ++i) deep += "</array>";
    EXPECT_FALSE(PlistValue::parse(deep + "</plist>"));
    std::string nested = "<plist version=\"1.0\">";
    for (int i = 0; i < 256; ++i) nested += "<array >";
    nested += "<array></array><dict />";
    for (int i = 0; i < 256; ++i) nested += "</array>";
    EXPECT_TRUE(PlistValue::parse(nested + "</plist>"));
}

TEST(PlistValue, ReadsDatesFarOutOfRange)
{
    // A date of 1e300 seconds comes back from the library with the smallest
    // 32-bit fraction, which must not be negated as an integer.
    const auto value = PlistValue::parse(binaryList({std::string("\x33\x7E\x37\xE4\x3C\x88\x00\x75\x9C", 9)}));
    ASSERT_TRUE(value);
    EXPECT_EQ(value->type(), PlistValue::Type::date);
}

TEST(NumberStyle, ConstructionRules)
{
    EXPECT_EQ(NumberStyle("", NumberStyle::defaultByteUnits()).decimalSeparator, ".");
    EXPECT_EQ(NumberStyle(",", {"a", "b", "c", "d"}).byteUnits, NumberStyle::defaultByteUnits());
    EXPECT_EQ(NumberStyle(",", {"a", "b", "c", "d", "e", "f"}).byteUnits, NumberStyle::defaultByteUnits());
    const NumberStyle comma(",", NumberStyle::defaultByteUnits());
    EXPECT_EQ(comma.applyingSeparator("1.5 GB"), "1,5 GB");
    EXPECT_EQ(comma.applyingSeparator("1.234.5"), "1,234,5");
    EXPECT_EQ(NumberStyle::standard().applyingSeparator("1.5"), "1.5");
    EXPECT_EQ(NumberStyle::standard().unit(-3), "B");
    EXPECT_EQ(NumberStyle::standard().unit(9), "TB");
}

TEST(NumberStyle, FieldsEmptiedInPlaceStillFormat)
{
    NumberStyle style = NumberStyle::standard();
    style.byteUnits.clear();
    style.decimalSeparator.clear();
    EXPECT_EQ(style.unit(2), "MB") << "an empty unit list must not be read past its end";
    EXPECT_EQ(style.applyingSeparator("1.5"), "1.5") << "the full stop is never dropped";
}

TEST(NumberStyle, StartUpStyleFollowsLocaleAndLocalization)
{
    EXPECT_EQ(NumberStyle::forLocale(",", "fr-CA"), NumberStyle(",", {"o", "Ko", "Mo", "Go", "To"}));
    EXPECT_EQ(NumberStyle::forLocale("", "en"), NumberStyle::standard());
    EXPECT_EQ(NumberStyle::forLocale(",", "de").byteUnits, NumberStyle::defaultByteUnits());
}

TEST(NumberStyle, CurrentIsSharedAcrossThreads)
{
    EXPECT_EQ(NumberStyle::current(), NumberStyle::standard());
    const NumberStyle french(",", {"o", "Ko", "Mo", "Go", "To"});
    NumberStyle::setCurrent(french);
    NumberStyle seen;
    std::thread([&] { seen = NumberStyle::current(); }).join();
    EXPECT_EQ(seen, french);
    NumberStyle::setCurrent(NumberStyle::standard());
}

}  // namespace
}  // namespace zentrol
