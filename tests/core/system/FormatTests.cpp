#include <gtest/gtest.h>

#include <limits>

#include "core/common/Numeric.h"
#include "core/system/DisplayUnits.h"
#include "core/system/ZentrolFormat.h"

namespace zentrol {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Restores the process-wide style and units after each test.
class FormatTest : public testing::Test {
protected:
    void TearDown() override
    {
        NumberStyle::setCurrent(NumberStyle::standard());
        DisplayUnits::setCurrent(DisplayUnits::defaultUnits());
    }
    static void useComma() { NumberStyle::setCurrent(NumberStyle(",", NumberStyle::defaultByteUnits())); }
};

TEST_F(FormatTest, Bytes)
{
    const std::pair<std::optional<uint64_t>, const char*> cases[] = {
        {0, "0 B"}, {1023, "1023 B"}, {1024, "1 KB"}, {1535, "1 KB"}, {1536, "2 KB"}, {999'999, "977 KB"},
        {1'048'575, "1024 KB"}, {1'048'576, "1.0 MB"}, {1'073'741'823, "1024.0 MB"}, {1'073'741'824, "1.00 GB"},
        {(1ULL << 40) - 1, "1024.00 GB"}, {1ULL << 40, "1.00 TB"}, {UINT64_MAX, "16777216.00 TB"}, {std::nullopt, "—"},
    };
    for (const auto& [input, text] : cases) EXPECT_EQ(ZentrolFormat::bytes(input), text) << text;
    useComma();
    EXPECT_EQ(ZentrolFormat::bytes(1'572'864), "1,5 MB");
    EXPECT_EQ(ZentrolFormat::bytes(2048, NumberStyle(",", {"o", "Ko", "Mo", "Go", "To"})), "2 Ko");
}

TEST_F(FormatTest, ByteRates)
{
    EXPECT_EQ(ZentrolFormat::byteRate(1536.4), "2 KB/s");
    EXPECT_EQ(ZentrolFormat::byteRate(-5.0), "0 B/s");
    EXPECT_EQ(ZentrolFormat::byteRate(nan), "—");
    EXPECT_EQ(ZentrolFormat::byteRate(1e30), "16777216.00 TB/s") << "saturates instead of overflowing";
    const std::pair<double, const char*> compact[] = {
        {511, "0K"}, {512, "1K"}, {1'048'575, "1024K"}, {1'048'576, "1.0M"}, {10'485'759, "10.0M"}, {10'485'760, "10M"},
        {1'073'741'823, "1024M"}, {1'073'741'824, "1.0G"}, {-1, "0K"}, {inf, "—"},
    };
    for (const auto& [input, text] : compact) EXPECT_EQ(ZentrolFormat::compactByteRate(input), text) << text;
    const std::string huge = ZentrolFormat::compactByteRate(1e300);
    EXPECT_TRUE(huge.starts_with("9313225746154785") && huge.ends_with(".0G")) << "no integer conversion on the way";
    useComma();
    EXPECT_EQ(ZentrolFormat::byteRate(1'572'864), "1,5 MB/s");
    EXPECT_EQ(ZentrolFormat::compactByteRate(1'572'864), "1,5M");
    EXPECT_EQ(ZentrolFormat::compactByteRate(2048), "2K");
}

TEST_F(FormatTest, Durations)
{
    const std::pair<double, const char*> cases[] = {
        {0, "0s"}, {-0.0, "0s"}, {59.9, "59s"}, {60, "1m 00s"}, {3599, "59m 59s"}, {3600, "1h 00m"},
        {86'399, "23h 59m"}, {86'400, "1d 00h"}, {90'061, "1d 01h"}, {-1, "—"}, {inf, "—"}, {nan, "—"},
        {1e300, "106751991167300d 15h"},
    };
    for (const auto& [input, text] : cases) EXPECT_EQ(ZentrolFormat::duration(input), text) << input;
}

TEST_F(FormatTest, PercentsAndNumbers)
{
    EXPECT_EQ(ZentrolFormat::percent(0.125), "13%");
    EXPECT_EQ(ZentrolFormat::percent(0.004), "0%");
    EXPECT_EQ(ZentrolFormat::percent(1.7), "100%");
    EXPECT_EQ(ZentrolFormat::percent(-0.5), "0%");
    EXPECT_EQ(ZentrolFormat::percent(nan), "—");
    EXPECT_EQ(ZentrolFormat::optionalPercent(std::nullopt), "—");
    EXPECT_EQ(ZentrolFormat::watts(12.34), "12.3 W");
    EXPECT_EQ(ZentrolFormat::watts(-3.0), "0.0 W");
    EXPECT_EQ(ZentrolFormat::watts(-0.0), "0.0 W") << "negative zero counts as zero, not \"-0.0\"";
    EXPECT_EQ(ZentrolFormat::number(2.5, "%.0f%%"), "2%") << "printf's tie to even";
    EXPECT_EQ(ZentrolFormat::number(std::nullopt, "%.1f"), "—");
    EXPECT_EQ(ZentrolFormat::number(inf, "%.1f"), "—");
    EXPECT_EQ(ZentrolFormat::decimal(7.25), "7.2") << "an exact tie goes to the even digit";
    EXPECT_EQ(ZentrolFormat::integer(-42), "-42");
    EXPECT_EQ(ZentrolFormat::integer(std::nullopt), "—");
    useComma();
    EXPECT_EQ(ZentrolFormat::number(1.25, "%.2f s"), "1,25 s");
}

// A style or units resolved once format as given, whatever the current ones are.
TEST_F(FormatTest, ResolvedStylesAndUnitsFormatAsGiven)
{
    const NumberStyle comma(",", {"o", "Ko", "Mo", "Go", "To"});
    const DisplayUnits perMac(CPUScale::perMac, NetworkUnit::bytes, TemperatureUnit::celsius, 4);
    const struct {
        const char* name;
        std::string text;
        const char* expected;
    } cases[] = {
        {"a byte rate", ZentrolFormat::byteRate(1'572'864, comma), "1,5 Mo/s"},
        {"a negative byte rate", ZentrolFormat::byteRate(-1.0, comma), "0 o/s"},
        {"no byte rate", ZentrolFormat::byteRate(nan, comma), "—"},
        {"a number", ZentrolFormat::number(1.25, "%.2f s", comma), "1,25 s"},
        {"a negative zero", ZentrolFormat::number(-0.0, "%.1f", comma), "0,0"},
        {"no number", ZentrolFormat::number(inf, "%.1f", comma), "—"},
        {"a decimal", ZentrolFormat::decimal(7.25, 1, comma), "7,2"},
        {"a decimal of two places", ZentrolFormat::decimal(3.14159, 2, NumberStyle::standard()), "3.14"},
        {"a negative decimal", ZentrolFormat::decimal(-2.0, 1, comma), "0,0"},
        {"no decimal", ZentrolFormat::decimal(std::nullopt, 1, comma), "—"},
        {"CPU per core", ZentrolFormat::cpuPercent(150.0, DisplayUnits(), comma), "150,0"},
        {"CPU of the whole machine", ZentrolFormat::cpuPercent(200.0, perMac, NumberStyle::standard()), "50.0"},
        {"no CPU", ZentrolFormat::cpuPercent(nan, perMac, comma), "—"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.text, c.expected) << c.name;
}

TEST_F(FormatTest, CpuPercentFollowsTheCurrentScale)
{
    EXPECT_EQ(ZentrolFormat::cpuPercent(850.0), "850.0");
    DisplayUnits::setCurrent(DisplayUnits(CPUScale::perMac, NetworkUnit::bytes, TemperatureUnit::celsius, 8));
    EXPECT_EQ(ZentrolFormat::cpuPercent(850.0), "100.0");
    EXPECT_EQ(ZentrolFormat::cpuPercent(-3.0), "0.0");
    EXPECT_EQ(ZentrolFormat::cpuPercent(-0.0), "0.0");
    EXPECT_EQ(ZentrolFormat::cpuPercent(inf), "—");
}

TEST_F(FormatTest, RatesInBits)
{
    const std::pair<double, const char*> full[] = {
        {124, "992 b/s"}, {125, "1 Kb/s"}, {124'950, "1000 Kb/s"}, {187'500, "1.5 Mb/s"}, {-4, "0 b/s"}, {2.5e8, "2.00 Gb/s"},
    };
    for (const auto& [input, text] : full) EXPECT_EQ(DisplayUnits::rateText(input, NetworkUnit::bits), text) << text;
    const std::pair<double, const char*> compact[] = {{50, "0k"}, {100, "1k"}, {1'250'000, "10m"}, {200'000, "1.6m"}, {-1, "0k"}};
    for (const auto& [input, text] : compact) EXPECT_EQ(DisplayUnits::compactRateText(input, NetworkUnit::bits), text) << text;
    EXPECT_EQ(DisplayUnits::rateText(std::nullopt, NetworkUnit::bits), "—");
    EXPECT_EQ(DisplayUnits::rateText(2048.0, NetworkUnit::bytes), "2 KB/s");
    useComma();
    EXPECT_EQ(DisplayUnits::rateText(187'500, NetworkUnit::bits), "1,5 Mb/s");
}

TEST_F(FormatTest, Temperatures)
{
    EXPECT_EQ(DisplayUnits::temperatureText(36.6, TemperatureUnit::celsius), "37 °C");
    EXPECT_EQ(DisplayUnits::compactTemperatureText(36.6, TemperatureUnit::celsius), "37°");
    EXPECT_EQ(DisplayUnits::temperatureText(36.6, TemperatureUnit::fahrenheit), "98 °F");
    EXPECT_EQ(DisplayUnits::temperatureText(-0.4, TemperatureUnit::celsius), "0 °C");
    EXPECT_EQ(DisplayUnits::temperatureText(nan, TemperatureUnit::celsius), "—");
    EXPECT_FALSE(fromRawValue<TemperatureUnit>("kelvin"));
    EXPECT_EQ(fromRawValue<CPUScale>("perMac"), CPUScale::perMac);
}

TEST_F(FormatTest, CpuScaleConversions)
{
    EXPECT_EQ(CPUScaleMath::displayRange(CPUScale::perMac, 5, 800, 8), std::make_pair(1.0, 100.0));
    EXPECT_EQ(CPUScaleMath::displayRange(CPUScale::perMac, 50, 60, 8), std::make_pair(7.0, 7.5));
    EXPECT_EQ(CPUScaleMath::displayRange(CPUScale::perCore, 50, 60, 8), std::make_pair(50.0, 60.0));
    EXPECT_EQ(CPUScaleMath::scaled(CPUScale::perMac, 1600, 8), 200);
    EXPECT_EQ(CPUScaleMath::perCorePercent(CPUScale::perMac, 50, 8), 400);
    EXPECT_EQ(DisplayUnits(CPUScale::perMac, NetworkUnit::bits, TemperatureUnit::celsius, 0).logicalCores, 1);
    EXPECT_EQ(DisplayUnits(CPUScale::perMac, NetworkUnit::bits, TemperatureUnit::celsius, -4).logicalCores, 1);
}

TEST_F(FormatTest, UnitsFromStoredValues)
{
    EXPECT_EQ(DisplayUnits::fromStoredValues("perMac", "bits", "fahrenheit", 8),
              DisplayUnits(CPUScale::perMac, NetworkUnit::bits, TemperatureUnit::fahrenheit, 8));
    EXPECT_EQ(DisplayUnits::fromStoredValues(std::nullopt, "Bits", "kelvin", 0), DisplayUnits::defaultUnits())
        << "missing or unknown raw values count as the first case";
    EXPECT_EQ(DisplayUnits::Keys::temperature, "zentrol.units.temperature");
    EXPECT_EQ(title(NetworkUnit::bits), "Bits (Mb/s)");
    EXPECT_EQ(title(NumberFontChoice::system), "San Francisco");
    EXPECT_EQ(symbol(TemperatureUnit::fahrenheit), "°F");
}

TEST_F(FormatTest, SharedUnitsChangeOneFieldAtATime)
{
    DisplayUnits::updateCurrent([](DisplayUnits& u) { u.network = NetworkUnit::bits; });
    DisplayUnits::updateCurrent([](DisplayUnits& u) { u.logicalCores = -2; });
    EXPECT_EQ(DisplayUnits::current(), DisplayUnits(CPUScale::perCore, NetworkUnit::bits, TemperatureUnit::celsius, 1));
    EXPECT_EQ(DisplayUnits::currentRateText(124.0), "992 b/s");
    EXPECT_EQ(DisplayUnits::currentCompactRateText(100.0), "1k");
    EXPECT_EQ(DisplayUnits::current().temperatureText(std::nullopt), "—");
}

TEST(Numeric, ConversionsSaturate)
{
    EXPECT_EQ(Numeric::saturatingUInt64(3.4e38), UINT64_MAX);
    EXPECT_EQ(Numeric::saturatingUInt64(-1), 0u);
    EXPECT_EQ(Numeric::saturatingUInt64(nan), 0u);
    EXPECT_EQ(Numeric::saturatingInt64(-1e300), INT64_MIN);
    EXPECT_FALSE(Numeric::exactUInt64(1e20));
    EXPECT_EQ(Numeric::exactUInt64(12.0), 12u);
    EXPECT_EQ(Numeric::printfDouble("%5.1f%%", 3.14159), "  3.1%");
    EXPECT_EQ(Numeric::printfDouble("%-6.2fx", 1.0), "1.00  x");
    EXPECT_EQ(Numeric::printfDouble("%06.1f", -2.5), "-002.5");
}

}  // namespace
}  // namespace zentrol
