#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/history/TimelineCodec.h"
#include "tests/core/history/HistoryTestSupport.h"
#include "tests/support/TestSupport.h"

namespace zentrol {
namespace {

using test::sampleAt;
using test::utc;

std::string withMagic(const std::string& records)
{
    return std::string(TimelineCodec::magic) + records;
}

void putFloatAt(std::string& bytes, size_t offset, float value)
{
    std::memcpy(bytes.data() + offset, &value, 4);
}

void putU32At(std::string& bytes, size_t offset, uint32_t value)
{
    std::memcpy(bytes.data() + offset, &value, 4);
}

TimelineSample fullSample()
{
    return TimelineSample(utc(2025, 3, 4, 10, 0, 5), 5, 0.25f, 0.75f, 0.5f, 4, 2, 0.125f, 1000, 2000, 3000, 4000,
                          12.5f);
}

TEST(TimelineSample, PeakDefaultsToMeanAndBytesReadAsLevels)
{
    const TimelineSample s(utc(2025, 1, 1), 5, 0.3f, std::nullopt, 0.5f, 3, 9, std::nullopt, 0, 0, 0, 0, std::nullopt);
    EXPECT_EQ(s.cpuPeak, 0.3f);
    EXPECT_EQ(s.memoryPressure(), MemoryPressure::normal) << "3 is no kernel level";
    EXPECT_EQ(s.thermalLevel(), ThermalLevel::nominal) << "9 reads as nominal";
    TimelineSample critical = s;
    critical.pressure = 4;
    critical.thermal = 3;
    EXPECT_EQ(critical.memoryPressure(), MemoryPressure::critical);
    EXPECT_EQ(critical.thermalLevel(), ThermalLevel::critical);
}

TEST(TimelineCodec, SampleRoundTripsWithAndWithoutOptionals)
{
    for (const TimelineSample& s : {fullSample(), sampleAt(utc(2025, 3, 4), 5)}) {
        const std::string record = TimelineCodec::encodeSample(s);
        ASSERT_EQ(record.size(), 53u);
        EXPECT_EQ(record[0], 1);
        EXPECT_EQ(record.substr(1, 2), std::string("\x32\x00", 2)) << "little-endian length 50";
        const auto decoded = TimelineCodec::decode(withMagic(record));
        ASSERT_EQ(decoded.samples.size(), 1u);
        EXPECT_EQ(decoded.samples[0], s);
    }
    const std::string absent = TimelineCodec::encodeSample(sampleAt(utc(2025, 3, 4), 5));
    EXPECT_EQ(absent.substr(3 + 26, 4), std::string("\x00\x00\xC0\x7F", 4)) << "an absent GPU is the quiet NaN";
}

TEST(TimelineCodec, HeaderAndTornTails)
{
    const std::string sample = TimelineCodec::encodeSample(fullSample());
    struct Case {
        const char* name;
        std::string bytes;
        size_t samples;
        size_t validLength;
        bool header;
    };
    std::string wrongMagic = withMagic(sample);
    wrongMagic[7] = '2';
    std::string overlong = withMagic(sample + sample);
    overlong[8 + 53 + 1] = 60;  // announces 60 payload bytes, 50 remain
    const Case cases[] = {
        {"magic alone", withMagic(""), 0, 8, true},
        {"seven bytes", std::string(TimelineCodec::magic.substr(0, 7)), 0, 0, false},
        {"one byte of the magic differs", wrongMagic, 0, 0, false},
        {"one stray byte", withMagic(sample + "\x01"), 1, 61, true},
        {"two stray bytes", withMagic(sample + "\x01\x32"), 1, 61, true},
        {"last record runs past the end", overlong, 1, 61, true},
    };
    for (const Case& c : cases) {
        const auto decoded = TimelineCodec::decode(c.bytes);
        EXPECT_EQ(decoded.samples.size(), c.samples) << c.name;
        EXPECT_EQ(decoded.validLength, c.validLength) << c.name;
        EXPECT_EQ(TimelineCodec::validLength(c.bytes), c.validLength) << c.name;
        EXPECT_EQ(decoded.hasValidHeader, c.header) << c.name;
    }
}

// A file handed over in pieces reads as it does whole, wherever the pieces
// end: within the magic, a record's header or its payload.
TEST(TimelineCodec, AFileReadInPiecesOfAnySizeReadsAsItDoesWhole)
{
    TimelineOffenderSnapshot snapshot{utc(2025, 3, 4, 10), 60,
                                      {TimelineOffender("Safari", 12.5f, 1 << 30, 1, 2, 3, 4)}};
    std::string records;
    for (int i = 0; i < 40; ++i) {
        records += TimelineCodec::encodeSample(sampleAt(utc(2025, 3, 4, 10, i), 60));
        if (i % 7 == 0) records += TimelineCodec::encodeOffenders(snapshot) + TimelineCodec::record(9, "later");
    }
    std::string longest(65535, 'p');
    const struct {
        const char* name;
        std::string bytes;
    } files[] = {
        {"sound", withMagic(records)},
        {"a torn tail", withMagic(records + TimelineCodec::encodeSample(fullSample()).substr(0, 20))},
        {"a header that announces the longest payload", withMagic(records + "\x01\xFF\xFF" + longest.substr(0, 100))},
        {"the longest payload", withMagic(records + TimelineCodec::record(9, longest) + records)},
        {"no magic", "ZNTLTL02" + records},
        {"part of the magic", "ZNTL"},
    };
    for (const auto& file : files) {
        const auto whole = TimelineCodec::decode(file.bytes);
        for (const size_t size : {size_t{1}, size_t{2}, size_t{7}, size_t{53}, size_t{4096}, size_t{70000}}) {
            SCOPED_TRACE(std::string(file.name) + ", pieces of " + std::to_string(size));
            TimelineCodec::Decoded pieces;
            TimelineCodec::Reader reader({[&](TimelineSample&& s) { pieces.samples.push_back(s); },
                                          [&](TimelineOffenderSnapshot&& s) { pieces.offenders.push_back(s); }});
            size_t handed = 0;
            for (size_t at = 0; at < file.bytes.size(); at += size) {
                handed = std::min(at + size, file.bytes.size());
                if (!reader.add(std::string_view(file.bytes).substr(at, size))) break;
            }
            EXPECT_EQ(pieces.samples, whole.samples);
            EXPECT_EQ(pieces.offenders, whole.offenders);
            EXPECT_EQ(reader.validLength(), whole.validLength);
            EXPECT_EQ(reader.hasValidHeader(), whole.hasValidHeader);
            EXPECT_EQ(reader.isTornCreation(), std::string_view(file.name) == "part of the magic");
            if (!whole.hasValidHeader && !reader.isTornCreation()) {
                EXPECT_LE(handed, (8 + size - 1) / size * size)
                    << "nothing is read past the piece that refuses the magic";
            }
        }
    }
}

TEST(TimelineCodec, UnknownTagsAndShortPayloadsAreSkipped)
{
    const std::string sample = TimelineCodec::encodeSample(fullSample());
    const std::string payload = sample.substr(3);
    const std::string bytes = withMagic(sample + TimelineCodec::record(7, "xyz") + TimelineCodec::record(1, payload.substr(0, 49)) +
                                        TimelineCodec::record(1, payload + "\xAA\xBB") + sample);
    const auto decoded = TimelineCodec::decode(bytes);
    EXPECT_EQ(decoded.samples.size(), 3u) << "tag 7 and the 49-byte payload are dropped, the 52-byte one is read";
    EXPECT_EQ(decoded.samples[1], fullSample());
    EXPECT_EQ(decoded.validLength, bytes.size());
}

TEST(TimelineCodec, StoredFloatsAreTakenAsStoredExceptOptionalNaN)
{
    std::string record = TimelineCodec::encodeSample(fullSample());
    putFloatAt(record, 3 + 26, std::numeric_limits<float>::infinity());
    putU32At(record, 3 + 46, 0x7F800001);  // a signalling NaN is absent too
    auto decoded = TimelineCodec::decode(withMagic(record));
    ASSERT_EQ(decoded.samples.size(), 1u);
    EXPECT_EQ(decoded.samples[0].gpu, std::numeric_limits<float>::infinity());
    EXPECT_FALSE(decoded.samples[0].batteryWatts);

    double infinite = std::numeric_limits<double>::infinity();
    std::memcpy(record.data() + 3, &infinite, 8);
    EXPECT_TRUE(TimelineCodec::decode(withMagic(record)).samples.empty()) << "a sample needs a finite date";
}

TEST(TimelineCodec, SnapshotRoundTripAndLimits)
{
    TimelineOffenderSnapshot snapshot{utc(2025, 3, 4, 10), 60,
                                      {TimelineOffender("Safari", 12.5f, 1 << 30, 100, 200, 300, 400),
                                       TimelineOffender("Mail", 1, 5, 0, 0)}};
    const std::string record = TimelineCodec::encodeOffenders(snapshot);
    EXPECT_EQ(record.size(), 3 + 13 + (29 + 6) + (29 + 4));
    EXPECT_EQ(record.size(), TimelineCodec::offendersRecordSize(snapshot));
    const auto decoded = TimelineCodec::decode(withMagic(record));
    ASSERT_EQ(decoded.offenders.size(), 1u);
    EXPECT_EQ(decoded.offenders[0], snapshot);

    TimelineOffenderSnapshot crowd{utc(2025, 3, 4), 60, {}};
    for (int i = 0; i < 300; ++i) crowd.offenders.push_back(TimelineOffender("app" + std::to_string(i), 1, 1, 0, 0));
    const auto many = TimelineCodec::decode(withMagic(TimelineCodec::encodeOffenders(crowd)));
    ASSERT_EQ(many.offenders.size(), 1u);
    ASSERT_EQ(many.offenders[0].offenders.size(), 255u);
    EXPECT_EQ(many.offenders[0].offenders[254].name, "app254");
}

TEST(TimelineCodec, LegacySnapshotsAndDamagedRates)
{
    // Tag 2: entries end after the disk write rate.
    const std::string legacy = test::readFile(test::fixturePath("history/legacy_offenders.zntl"));
    const auto decoded = TimelineCodec::decode(legacy);
    ASSERT_EQ(decoded.offenders.size(), 1u);
    const TimelineOffender& mail = decoded.offenders[0].offenders.at(0);
    EXPECT_EQ(mail.name, "Mail");
    EXPECT_EQ(mail.cpuPercent, 25.0f);
    EXPECT_EQ(mail.networkInRate, 0.0f);
    EXPECT_EQ(mail.networkOutRate, 0.0f);

    TimelineOffenderSnapshot snapshot{utc(2025, 3, 4), 60, {TimelineOffender("X", 1, 1, 1, 1, 1, 1)}};
    std::string record = TimelineCodec::encodeOffenders(snapshot);
    const size_t entry = 3 + 13 + 1 + 1;  // after the name
    putFloatAt(record, entry, std::nanf(""));                                      // cpu
    putFloatAt(record, entry + 12, -std::numeric_limits<float>::infinity());       // disk read
    putFloatAt(record, entry + 20, -5);                                            // network in
    putFloatAt(record, entry + 24, std::numeric_limits<float>::quiet_NaN());       // network out
    const TimelineOffender x = TimelineCodec::decode(withMagic(record)).offenders.at(0).offenders.at(0);
    EXPECT_EQ(x.cpuPercent, 0.0f) << "a NaN CPU from a damaged file cannot reach a ranking";
    EXPECT_EQ(x.diskReadRate, 0.0f);
    EXPECT_EQ(x.networkInRate, 0.0f);
    EXPECT_EQ(x.networkOutRate, 0.0f);
    EXPECT_EQ(x.diskWriteRate, 1.0f);
}

TEST(TimelineCodec, NamesAreClippedToWholeCharacters)
{
    const std::string twoByte = [] {
        std::string s;
        for (int i = 0; i < 30; ++i) s += "\xC3\xA9";  // é
        return s;
    }();
    EXPECT_EQ(TimelineCodec::clippedName(twoByte), twoByte.substr(0, 48));
    const std::string letters(47, 'a');
    EXPECT_EQ(TimelineCodec::clippedName(letters + "\xF0\x9F\x98\x80"), letters) << "the emoji would pass 48 bytes";
    const std::string flag = "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7";  // one grapheme, 8 bytes
    EXPECT_EQ(TimelineCodec::clippedName(std::string(44, 'b') + flag), std::string(44, 'b'));
    EXPECT_EQ(TimelineCodec::clippedName("short"), "short");

    TimelineOffenderSnapshot snapshot{utc(2025, 3, 4), 60, {TimelineOffender("ok", 1, 1, 0, 0)}};
    std::string record = TimelineCodec::encodeOffenders(snapshot);
    record[3 + 13 + 1] = '\xFF';  // "ok" becomes an invalid byte and "k"
    EXPECT_EQ(TimelineCodec::decode(withMagic(record)).offenders.at(0).offenders.at(0).name, "\xEF\xBF\xBDk");
}

}  // namespace
}  // namespace zentrol
