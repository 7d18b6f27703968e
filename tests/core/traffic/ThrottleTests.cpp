#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/traffic/ThrottlePreset.h"
#include "core/traffic/TokenBucket.h"

namespace zentrol {
namespace {

TEST(TokenBucket, StartsFullWithAQuarterSecondOfBurst)
{
    TokenBucket bucket(30000);
    EXPECT_EQ(bucket.burst, 7500);
    EXPECT_EQ(bucket.tokens, 7500);
    EXPECT_NEAR(bucket.take(10000, 100), 0.08333, 1e-5);
    EXPECT_EQ(bucket.tokens, -2500);
    EXPECT_EQ(TokenBucket(2).burst, 1);
    EXPECT_EQ(TokenBucket(0).bytesPerSec, 1);
    EXPECT_EQ(TokenBucket(0).burst, 1);
    EXPECT_EQ(TokenBucket(100, 10).burst, 10);
}

TEST(TokenBucket, RefillsAtItsRateUpToTheBurst)
{
    TokenBucket bucket(1000);
    EXPECT_EQ(bucket.take(0, 5), 0);
    EXPECT_EQ(bucket.last, 5);
    EXPECT_EQ(bucket.take(250, 5), 0);
    EXPECT_EQ(bucket.take(500, 5.25), 0.25);
    EXPECT_EQ(bucket.take(0, 1000), 0);
    EXPECT_EQ(bucket.tokens, 250) << "never beyond the burst";
    EXPECT_EQ(bucket.take(0, 999.9), 0.0);
    EXPECT_NEAR(bucket.tokens, 150, 1e-6) << "time going back lowers the level";
}

TEST(ThrottlePreset, NamesItsProfiles)
{
    EXPECT_EQ(profile(ThrottlePreset::edge), (ThrottleProfile{30000, 15000, 0.4}));
    EXPECT_EQ(profile(ThrottlePreset::off), std::nullopt);
    EXPECT_EQ(profile(ThrottlePreset::custom), std::nullopt);
    EXPECT_EQ(title(ThrottlePreset::lossyWiFi), "Busy Wi-Fi");
    EXPECT_EQ(fromRawValue<ThrottlePreset>("custom"), ThrottlePreset::custom);
    EXPECT_EQ(fromRawValue<ThrottlePreset>("Custom"), std::nullopt);
    EXPECT_EQ(EnumCases<ThrottlePreset>::all.front(), ThrottlePreset::off);
}

TEST(ThrottleProfile, EncodesItsThreeNumbersInOrder)
{
    const ThrottleProfile p{200000, 90000, 0.3};
    EXPECT_EQ(p.toJSON().dump(), R"({"downBytesPerSec":200000.0,"upBytesPerSec":90000.0,"latency":0.3})");
    EXPECT_EQ(ThrottleProfile::fromJSON(nlohmann::json::parse(p.toJSON().dump())).value(), p);
    EXPECT_FALSE(ThrottleProfile::fromJSON(R"({"downBytesPerSec":1,"upBytesPerSec":1})"_json));
}

}  // namespace
}  // namespace zentrol
