// The local certificate authority on the file key store and anchor trust.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "core/common/AtomicFile.h"
#include "core/common/SettingsKeys.h"
#include "tests/support/PipeWaitWatch.h"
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

// Anything but the certificate's own bytes where its public copy goes is set
// aside, and the copy written again from the key store.
TEST_F(Authority, APublicCopyThatIsNotTheCertificateIsSetAsideAndWrittenAgain)
{
    struct Case {
        const char* name;
        std::function<void(const std::string& path, const std::string& der)> damage;
        bool keptAside = true;
    };
    const std::vector<Case> cases{
        {"a pipe", [](const std::string& p, const std::string&) {
             std::filesystem::remove(p);
             ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0);
         }},
        {"a link to nothing", [](const std::string& p, const std::string&) {
             std::filesystem::remove(p);
             std::filesystem::create_symlink("/nowhere/zentrol-ca.cer", p);
         }},
        {"a folder", [](const std::string& p, const std::string&) {
             std::filesystem::remove(p);
             std::filesystem::create_directory(p);
         }},
        {"mode 000", [](const std::string& p, const std::string&) { ASSERT_EQ(::chmod(p.c_str(), 0), 0); }},
        {"other bytes of the same length", [](const std::string& p, const std::string& der) {
             test::writeFile(p, std::string(der.size(), 'x'));
         }},
        {"the certificate and more", [](const std::string& p, const std::string& der) { test::writeFile(p, der + "tail"); }},
        {"half of it", [](const std::string& p, const std::string& der) { test::writeFile(p, der.substr(0, der.size() / 2)); }},
        {"nothing", [](const std::string& p, const std::string&) { std::filesystem::remove(p); }, false},
    };
    ASSERT_TRUE(authority.createAuthority("Studio"));
    const std::string der = *authority.installedCertificate();
    const std::string copy = authority.publicCopyPath();
    EXPECT_EQ(authority.checkPublicCopy(), std::nullopt) << "the copy Create wrote is sound";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(authority.inspectorFolder()))
            if (entry.path().filename().string().starts_with(std::string(CertificateAuthority::publicCopyName) + ".unreadable"))
                std::filesystem::remove_all(entry.path(), error);
        c.damage(copy, der);
        std::optional<std::string> said;
        {
            const test::PipeWaitWatch pipeWatch({copy, copy + ".unreadable"});
            said = authority.checkPublicCopy();
            EXPECT_FALSE(pipeWatch.someoneWaited()) << "it waited on the pipe in the copy's place";
        }
        if (c.keptAside) {
            EXPECT_EQ(said, "Zentrol couldn’t read its public copy of the certificate and is handing out a new one "
                            "written from the certificate. It was kept as “" + copy + ".unreadable”.");
            EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(copy + ".unreadable", error)))
                << "what stood there is kept";
        } else {
            EXPECT_EQ(said, std::nullopt) << "a missing copy is only written";
        }
        struct stat info{};
        ASSERT_EQ(::lstat(copy.c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(info.st_mode & 07777, 0644u);
        EXPECT_EQ(test::readFile(copy), der) << "the certificate's own bytes";
        EXPECT_EQ(authority.checkPublicCopy(), std::nullopt) << "and sound from then on";
    }
}

// A key store that hands every call to the file key store; it can fail the
// making of keys, and tells when a certificate is added.
class WatchedKeychain final : public Keychain {
public:
    explicit WatchedKeychain(Keychain& inner) : inner_(inner) {}
    bool failKeys = false;
    std::function<void()> certificateAdded;

    Expected<KeychainKey, int32_t> generateKey(std::string_view tag, std::string_view label) override
    {
        if (failKeys) return Unexpected{KeychainStatus::ioError};
        return inner_.generateKey(tag, label);
    }
    KeychainKey privateKey(std::string_view tag) override { return inner_.privateKey(tag); }
    int32_t deleteKey(std::string_view tag) override { return inner_.deleteKey(tag); }
    int32_t addCertificate(std::string_view der, std::string_view label) override
    {
        if (certificateAdded) certificateAdded();
        return inner_.addCertificate(der, label);
    }
    std::vector<KeychainCertificate> certificates(std::optional<std::string_view> label) override
    {
        return inner_.certificates(label);
    }
    int32_t deleteCertificate(std::string_view label) override { return inner_.deleteCertificate(label); }

private:
    Keychain& inner_;
};

// Creating a certificate in the place of one the store no longer has
// replaces the public copy only once the new certificate exists: until
// then, and after a Create that failed, the old copy stays as it was.
TEST(AuthorityReplace, KeepsTheOldPublicCopyUntilTheNewCertificateExists)
{
    test::TempDir dir;
    FileKeychain files(dir.file("keychain"));
    WatchedKeychain keychain(files);
    AnchorTrustSettings trust(dir.file("keychain/Trust"));
    InMemorySettingsStore settings;
    CertificateAuthority authority(keychain, trust, settings, dir.file("Inspector"));
    ASSERT_TRUE(authority.createAuthority("Studio"));
    const std::string old = test::readFile(authority.publicCopyPath());
    ASSERT_EQ(old, authority.installedCertificate());
    // The store loses the certificate: the next Create makes a new one.
    ASSERT_EQ(files.deleteCertificate(CertificateAuthority::caLabel), KeychainStatus::success);
    ASSERT_FALSE(authority.installedCertificate());

    keychain.failKeys = true;
    EXPECT_FALSE(authority.createAuthority("Studio"));
    EXPECT_EQ(test::readFile(authority.publicCopyPath()), old) << "a failed Create leaves the copy";

    keychain.failKeys = false;
    std::optional<std::string> whileAdding;
    keychain.certificateAdded = [&] {
        const auto read = AtomicFile::readStored(authority.publicCopyPath(), 1u << 20);
        whileAdding = read ? read->bytes : std::string();
    };
    ASSERT_TRUE(authority.createAuthority("Studio"));
    EXPECT_EQ(whileAdding, old) << "the old copy stays while the new certificate is made";
    const auto made = authority.installedCertificate();
    ASSERT_TRUE(made);
    EXPECT_NE(*made, old);
    EXPECT_EQ(test::readFile(authority.publicCopyPath()), *made) << "then the new one's copy takes its place";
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
