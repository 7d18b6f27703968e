#include <gtest/gtest.h>

#include "core/process/CodeSignatureSummary.h"

namespace zentrol {
namespace {

using Status = CodeSignatureSummary::Status;

CodeSignatureSummary signedWith(std::optional<uint32_t> flags, std::vector<std::string> certificates = {},
                                std::optional<PlistValue::Dictionary> entitlements = std::nullopt,
                                bool platform = false)
{
    return CodeSignatureSummary::fromSigningInformation("com.demo.app", flags, "TEAM123", certificates, entitlements,
                                                        platform);
}

TEST(CodeSignatureSummary, AdHocWithHardenedRuntime)
{
    const auto summary = signedWith(0x10002, {}, std::nullopt, true);
    EXPECT_EQ(summary.status, Status::adHoc);
    EXPECT_TRUE(summary.hardenedRuntime);
    EXPECT_EQ(summary.headline(), "Ad-hoc signed (no identity)") << "even for a platform binary";
    EXPECT_EQ(summary.identifier, "com.demo.app");
    EXPECT_EQ(summary.teamID, "TEAM123");
}

TEST(CodeSignatureSummary, Headlines)
{
    EXPECT_EQ(signedWith(std::nullopt).status, Status::signed_);
    EXPECT_EQ(signedWith(std::nullopt).headline(), "Signed");
    EXPECT_FALSE(signedWith(0).hardenedRuntime);
    EXPECT_EQ(signedWith(0, {"Developer ID Application: Demo (TEAM123)", "Developer ID CA"}).headline(),
              "Developer ID Application: Demo (TEAM123)");
    EXPECT_EQ(signedWith(0, {"Software Signing"}, std::nullopt, true).headline(), "Apple (platform binary)");
    EXPECT_EQ(CodeSignatureSummary{Status::unsigned_}.headline(), "Not signed");
    EXPECT_EQ(CodeSignatureSummary{Status::unreadable}.headline(), "—");
    const CodeSignatureSummary bare{Status::unsigned_};
    EXPECT_FALSE(bare.identifier || bare.authority || bare.hardenedRuntime || bare.sandboxed);
    EXPECT_TRUE(bare.entitlementKeys.empty());
}

TEST(CodeSignatureSummary, AModifiedFileCountsAsUnsigned)
{
    EXPECT_EQ(CodeSignatureSummary{Status::invalid}.headline(), "Invalid signature (modified)");
    const std::vector<std::pair<Status, bool>> verdicts{{Status::signed_, false},  {Status::adHoc, true},
                                                        {Status::unsigned_, true}, {Status::unreadable, false},
                                                        {Status::invalid, true}};
    for (const auto& [status, counts] : verdicts)
        EXPECT_EQ(CodeSignatureSummary{status}.countsAsUnsigned(), counts) << static_cast<int>(status);
}

TEST(CodeSignatureSummary, SandboxNeedsABooleanTrue)
{
    const auto with = [](PlistValue value) {
        return signedWith(0, {}, PlistValue::Dictionary{{"com.apple.security.app-sandbox", value}}).sandboxed;
    };
    EXPECT_TRUE(with(PlistValue::boolean(true)));
    EXPECT_FALSE(with(PlistValue::boolean(false)));
    EXPECT_FALSE(with(PlistValue::string("true")));
    EXPECT_FALSE(with(PlistValue::integer(1)));
    EXPECT_FALSE(signedWith(0).sandboxed);
}

TEST(CodeSignatureSummary, EntitlementKeysInUnicodeOrder)
{
    const PlistValue::Dictionary entitlements{{"b", PlistValue::boolean(true)},
                                              {"B", PlistValue::boolean(true)},
                                              {"a", PlistValue::string("x")}};
    EXPECT_EQ(signedWith(0, {}, entitlements).entitlementKeys, (std::vector<std::string>{"B", "a", "b"}));
    // Compared after canonical composition: a decomposed é sorts as é, after z.
    const PlistValue::Dictionary accents{{"e\u0301x", PlistValue::boolean(true)}, {"z", PlistValue::boolean(true)}};
    EXPECT_EQ(signedWith(0, {}, accents).entitlementKeys, (std::vector<std::string>{"z", "e\u0301x"}));
}

TEST(EntitlementCatalog, TitledFirstThenUnknownKeys)
{
    const auto described = EntitlementCatalog::describe(
        {"com.apple.security.print", "zzz.custom", "com.apple.security.device.camera", "com.apple.security.print",
         "AAA.custom"});
    const std::vector<EntitlementInfo> expected{{"com.apple.security.device.camera", "Camera"},
                                                {"com.apple.security.print", "Printing"},
                                                {"AAA.custom", std::nullopt},
                                                {"zzz.custom", std::nullopt}};
    EXPECT_EQ(described, expected);
    EXPECT_EQ(EntitlementCatalog::title("keychain-access-groups"), "Keychain groups");
    EXPECT_EQ(EntitlementCatalog::title("com.apple.security.cs.allow-jit"), "Just-in-time compilation (JIT)");
    // One title for two keys: a fixed order by key.
    const auto microphones = EntitlementCatalog::describe(
        {"com.apple.security.device.microphone", "com.apple.security.device.audio-input"});
    EXPECT_EQ(microphones.front().key, "com.apple.security.device.audio-input");
}

}  // namespace
}  // namespace zentrol
