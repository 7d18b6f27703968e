#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <limits>

#include "core/system/FourCC.h"
#include "core/system/SMCFanKeys.h"
#include "core/system/SMCSensorCatalog.h"
#include "core/system/SMCValue.h"
#include "core/system/SensorBackendPolicy.h"

namespace zentrol {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes littleEndianFloat(float f)
{
    const auto bits = std::bit_cast<uint32_t>(f);
    return {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits >> 16),
            static_cast<uint8_t>(bits >> 24)};
}

TEST(FourCC, CodesAreBigEndianAndExactlyFourBytes)
{
    EXPECT_EQ(FourCC::code("FS! "), 0x46532120u);
    EXPECT_FALSE(FourCC::code("FS!"));
    EXPECT_FALSE(FourCC::code("FS!  "));
    EXPECT_FALSE(FourCC::code("é123")) << "four characters but five UTF-8 bytes";
    EXPECT_EQ(FourCC::code("é12"), 0xC3A93132u) << "two characters of one";
    EXPECT_EQ(FourCC::string(0x666C7420), "flt ");
    EXPECT_EQ(FourCC::string(0x41420043), std::string("AB\0C", 4));
    EXPECT_EQ(FourCC::string(0x41FF4243), "A\xEF\xBF\xBD" "BC") << "invalid UTF-8 becomes U+FFFD";
}

TEST(SMCValue, Decodes)
{
    struct Case {
        const char* type;
        Bytes bytes;
        std::optional<double> value;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"sp78", {0x2C, 0x80}, 44.5},
        {"sp78", {0xFF, 0x00}, -1.0},
        {"fpe2", {0x1F, 0x40}, 2000.0},
        {"ui16", {0xFF, 0xFF}, 65535},
        {"si16", {0xFF, 0xFF}, -1},
        {"ui32", {0x01, 0x02, 0x03, 0x04}, 16909060},
        {"ui8 ", {0xFE}, 254},
        {"ui8", {0xFE}, 254},
        {"si8 ", {0xFE}, -2},
        {"si8", {0x7F, 0x00}, 127},
        {"fp88", {0x01, 0x80}, 1.5},
        {"sp87", {0x01, 0x00}, 2},
        {"sp96", {0xFF, 0xC0}, -1},
        {"sp5a", {0x04, 0x00}, 1},
        {"flt ", littleEndianFloat(1200.0f), 1200.0},
        {"flt", littleEndianFloat(-2.5f), -2.5},
        {"flt ", littleEndianFloat(inf), std::nullopt},
        {"flt ", littleEndianFloat(nan), std::nullopt},
        {"ui16", {0x01}, std::nullopt},
        {"ui8 ", {}, std::nullopt},
        {"flt ", {0, 0, 0}, std::nullopt},
        {"ui16 ", {0, 1}, std::nullopt},
        {"ui1", {0, 1}, std::nullopt},
        {"ch8*", {0x41}, std::nullopt},
        {"fpe2", {0x00, 0x04, 0xFF}, 1.0},
    };
    for (const Case& c : cases) EXPECT_EQ(SMCValue::decode(c.type, c.bytes), c.value) << c.type;
}

TEST(SMCValue, Encodes)
{
    struct Case {
        double value;
        const char* type;
        std::optional<Bytes> bytes;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {2000, "fpe2", Bytes{0x1F, 0x40}},
        {16383.75, "fpe2", Bytes{0xFF, 0xFF}},
        {16384, "fpe2", std::nullopt},
        {1000.1, "fpe2", Bytes{0x0F, 0xA0}},
        {-0.2, "ui8 ", std::nullopt},
        {254.6, "ui8 ", Bytes{0xFF}},
        {255.4, "ui8 ", std::nullopt},
        {1, "ui8", Bytes{0x01}},
        {0.5, "ui16", Bytes{0x00, 0x01}},
        {65535, "ui16", Bytes{0xFF, 0xFF}},
        {70000, "ui16", std::nullopt},
        {4294967295.0, "ui32", Bytes{0xFF, 0xFF, 0xFF, 0xFF}},
        {1200, "flt ", littleEndianFloat(1200.0f)},
        {1200, "flt", littleEndianFloat(1200.0f)},
        {1e39, "flt ", std::nullopt},
        {inf, "flt ", std::nullopt},
        {std::numeric_limits<double>::quiet_NaN(), "ui8 ", std::nullopt},
        {40, "sp78", std::nullopt},
        {1, "si8 ", std::nullopt},
        {1, "ui16 ", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(SMCValue::encode(c.value, c.type), c.bytes) << c.value << " " << c.type;
}

TEST(SMCValue, EncodedValuesDecodeToTheRoundedValue)
{
    for (const char* type : {"ui8 ", "ui16", "ui32", "fpe2", "flt "}) {
        const double v = 123.37;
        const auto bytes = SMCValue::encode(v, type);
        ASSERT_TRUE(bytes) << type;
        const double expected = std::string_view(type) == "fpe2"   ? 123.25
                                : std::string_view(type) == "flt " ? static_cast<double>(static_cast<float>(v))
                                                                   : 123.0;
        EXPECT_EQ(SMCValue::decode(type, *bytes), expected) << type;
    }
}

TEST(SMCFanKeys, KeyNames)
{
    EXPECT_EQ(SMCFanKeys::key(3, "Tg"), "F3Tg");
    EXPECT_EQ(SMCFanKeys::actualKey(0), "F0Ac");
    EXPECT_EQ(SMCFanKeys::minimumKey(1), "F1Mn");
    EXPECT_EQ(SMCFanKeys::maximumKey(2), "F2Mx");
    EXPECT_EQ(SMCFanKeys::modeKey(0), "F0md");
    EXPECT_EQ(SMCFanKeys::modeKeyUpper(0), "F0Md");
}

TEST(SMCSensorCatalog, HasFixedKeysThenTwelveCores)
{
    const auto& entries = SMCSensorCatalog::entries();
    ASSERT_EQ(entries.size(), 43u);
    EXPECT_EQ(entries[0], (SMCSensorCatalog::Entry{"TC0P", SensorGroup::cpu, "CPU proximity"}));
    EXPECT_EQ(entries[30], (SMCSensorCatalog::Entry{"TI1P", SensorGroup::system, "Thunderbolt 2"}));
    EXPECT_EQ(entries[31], (SMCSensorCatalog::Entry{"TC1C", SensorGroup::cpu, "CPU core 1"}));
    EXPECT_EQ(entries[40], (SMCSensorCatalog::Entry{"TCAC", SensorGroup::cpu, "CPU core 10"}));
    EXPECT_EQ(entries[42], (SMCSensorCatalog::Entry{"TCCC", SensorGroup::cpu, "CPU core 12"}));
    EXPECT_EQ(&entries, &SMCSensorCatalog::entries()) << "built once";
}

TEST(SMCSensorCatalog, ReadingsKeepOnePlausibleKeyPerLabel)
{
    const auto readings = SMCSensorCatalog::readings({
        {"TH0A", 130.0},  // implausible: leaves "SSD A" to TH0a
        {"TH0a", 41.0},
        {"TH0B", 39.0},
        {"TH0b", 45.0},  // same label as TH0B, which came first
        {"TC0P", 4.9},
        {"TCAC", 5.0},
        {"TB0T", 125.0},
        {"ZZZZ", 50.0},
    });
    const std::vector<TemperatureReading> expected = {
        {"TH0B", "SSD B", SensorGroup::storage, 39.0},
        {"TH0a", "SSD A", SensorGroup::storage, 41.0},
        {"TB0T", "Battery", SensorGroup::battery, 125.0},
        {"TCAC", "CPU core 10", SensorGroup::cpu, 5.0},
    };
    EXPECT_EQ(readings, expected);
}

TEST(SensorBackendPolicy, ByArchitectureAndVersion)
{
    EXPECT_EQ(SensorBackendPolicy::forMac(true, 10), SensorBackendPolicy(false, false, false));
    EXPECT_EQ(SensorBackendPolicy::forMac(false, 10), SensorBackendPolicy(false, false, false));
    EXPECT_EQ(SensorBackendPolicy::forMac(true, 11), SensorBackendPolicy(true, false, true));
    EXPECT_EQ(SensorBackendPolicy::forMac(false, 14), SensorBackendPolicy(false, true, true));
}

}  // namespace
}  // namespace zentrol
