// The local certificate authority on the file key store and anchor trust.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "core/common/SettingsKeys.h"
#include "tests/traffic/TrafficTestSupport.h"

namespace zentrol {
namespace {

using Failure = CertificateAuthority::Failure;

mode_t permissions(const std::string& path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

std::shared_ptr<X509> parse(const std::string& der)
{
    const auto* p = reinterpret_cast<const unsigned char*>(der.data());
    return {d2i_X509(nullptr, &p, static_cast<long>(der.size())), X509_free};
}

class Authority : public testing::Test {
protected:
    ManualClock clock{Date::fromTimeIntervalSince1970(1'709'993'702)};  // 2024-03-09
    test::TestAuthority ca{clock};
    CertificateAuthority& authority = ca.authority;
};

TEST_F(Authority, CreatesAKeyARootAndAPublicCopy)
{
    ASSERT_TRUE(authority.createAuthority("Studio"));
    const auto root = authority.installedCertificate();
    ASSERT_TRUE(root);
    EXPECT_EQ(ca.settings.stringValue(SettingsKeys::inspectorCACommonName),
              std::optional<std::string>("Zentrol Local Debugging CA (Studio, 2024-03-09)"));
    EXPECT_EQ(test::readFile(authority.publicCopyPath()), *root);
    EXPECT_EQ(permissions(authority.inspectorFolder()), 0700u);
    EXPECT_EQ(permissions(ca.keychain.folder()), 0700u);
    for (const auto& entry : std::filesystem::directory_iterator(ca.keychain.folder())) {
        if (entry.is_regular_file()) {
            EXPECT_EQ(permissions(entry.path().string()), 0600u) << entry.path();
        }
    }
    // Self-signed by the key in the store.
    const auto cert = parse(*root);
    EXPECT_EQ(X509_verify(cert.get(), authority.privateKey(CertificateAuthority::caKeyTag).get()), 1);
    EXPECT_EQ(X509_check_ca(cert.get()), 1);
}

TEST_F(Authority, CreatingAgainKeepsTheFirstAuthority)
{
    ASSERT_TRUE(authority.createAuthority("Studio"));
    const auto first = authority.installedCertificate();
    clock.advance(86400 * 3);
    ASSERT_TRUE(authority.createAuthority("Other"));
    EXPECT_EQ(authority.installedCertificate(), first);
    EXPECT_EQ(ca.settings.stringValue(SettingsKeys::inspectorCACommonName),
              std::optional<std::string>("Zentrol Local Debugging CA (Studio, 2024-03-09)"));
}

TEST_F(Authority, NamesTheMachineInTheCommonName)
{
    struct Case {
        const char* name;
        std::string host;
        std::string commonName;
    };
    const std::vector<Case> cases{
        {"long name is cut to 40 characters", std::string(60, 'm'),
         "Zentrol Local Debugging CA (" + std::string(40, 'm') + ", 2024-03-09)"},
        {"no name", "", "Zentrol Local Debugging CA (this Mac, 2024-03-09)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(authority.removeAll(true));
        ASSERT_TRUE(authority.createAuthority(c.host));
        EXPECT_EQ(ca.settings.stringValue(SettingsKeys::inspectorCACommonName), std::optional<std::string>(c.commonName));
    }
}

TEST_F(Authority, IssuesLeavesThatChainToTheRootAndReusesThemUntilAWeekIsLeft)
{
    ASSERT_TRUE(authority.createAuthority("Studio"));
    const auto leaf = authority.identity("Api.Example.TEST");
    ASSERT_TRUE(leaf) << leaf.error().description();
    const auto root = parse(*authority.installedCertificate());
    EXPECT_EQ(X509_verify((*leaf)->certificate.get(), X509_get0_pubkey(root.get())), 1);
    EXPECT_EQ(X509_check_host((*leaf)->certificate.get(), "api.example.test", 0, 0, nullptr), 1);

    // Mixed case shares one entry.
    EXPECT_EQ(*authority.identity("api.example.test"), *leaf);
    clock.advance(365.0 * 86400 - 8 * 86400);
    EXPECT_EQ(*authority.identity("api.example.test"), *leaf);
    clock.advance(2 * 86400);
    const auto renewed = authority.identity("api.example.test");
    ASSERT_TRUE(renewed);
    EXPECT_NE(*renewed, *leaf);
    // Every leaf is on the one leaf key.
    EXPECT_EQ(EVP_PKEY_eq((*renewed)->key.get(), (*leaf)->key.get()), 1);
}

TEST_F(Authority, RefusesWithoutAnAuthority)
{
    const auto trust = authority.trustAuthority();
    ASSERT_FALSE(trust);
    EXPECT_EQ(trust.error().description(), "There’s no Zentrol certificate yet.");

    ASSERT_TRUE(authority.createAuthority("Studio"));
    ca.settings.remove(SettingsKeys::inspectorCACommonName);
    const auto leaf = authority.identity("example.test");
    ASSERT_FALSE(leaf);
    EXPECT_EQ(leaf.error(), Failure::noCA());
}

TEST(AuthorityTrust, TrustsOnlyAfterTheUserTrustsIt)
{
    // Evaluated at the real time, as every TLS client does.
    test::TestAuthority ca;
    CertificateAuthority& authority = ca.authority;
    ASSERT_TRUE(authority.createAuthority("Studio"));
    const auto root = *authority.installedCertificate();
    EXPECT_FALSE(authority.isTrusted(root));
    ASSERT_TRUE(authority.trustAuthority());
    EXPECT_TRUE(authority.isTrusted(root));
    ASSERT_TRUE(authority.removeAll(true));
    EXPECT_FALSE(authority.isTrusted(root));
    EXPECT_FALSE(authority.installedCertificate());
    EXPECT_FALSE(std::filesystem::exists(authority.publicCopyPath()));
    // Nothing left to remove is not an error.
    EXPECT_TRUE(authority.removeAll(true));
}

TEST_F(Authority, RemovingDropsCachedLeavesAndTheLeafKey)
{
    ASSERT_TRUE(authority.createAuthority("Studio"));
    ASSERT_TRUE(authority.identity("example.test"));
    ASSERT_TRUE(authority.removeAll(true));
    EXPECT_FALSE(authority.privateKey(CertificateAuthority::leafKeyTag));
    EXPECT_EQ(authority.identity("example.test").error(), Failure::noCA());
}

TEST(AuthorityFailure, DescribesKeychainStatuses)
{
    EXPECT_EQ(Failure::keychain(KeychainStatus::duplicateItem, "Saving the certificate").description(),
              "Saving the certificate: The specified item already exists in the keychain.");
    EXPECT_EQ(Failure::keychain(-67843, "Trusting the certificate").description(),
              "Trusting the certificate: error -67843");
}

}  // namespace
}  // namespace zentrol
