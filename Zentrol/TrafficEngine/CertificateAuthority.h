#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <openssl/types.h>

#include "core/common/Clock.h"
#include "core/common/Date.h"
#include "core/common/Expected.h"
#include "core/traffic/X509Builder.h"
#include "zentrol/platform/Keychain.h"
#include "zentrol/platform/SettingsStore.h"
#include "zentrol/platform/TrustSettings.h"

namespace zentrol {

// The Traffic Inspector's local certificate authority: an EC P-256 key that
// stays in the key store, a self-signed root the user can trust, and
// per-host leaf certificates (all on one leaf key) for the interception
// listeners. It also owns the inspector's folder in the support folder.
class CertificateAuthority {
public:
    struct Failure {
        enum class Kind { keychain, crypto, noCA };
        Kind kind = Kind::crypto;
        int32_t status = 0;  // keychain
        std::string text;    // keychain: what was being done; crypto: the sentence

        static Failure keychain(int32_t status, std::string action) { return {Kind::keychain, status, std::move(action)}; }
        static Failure crypto(std::string text) { return {Kind::crypto, 0, std::move(text)}; }
        static Failure noCA() { return {Kind::noCA, 0, {}}; }
        // What the user reads.
        std::string description() const;
        friend bool operator==(const Failure&, const Failure&) = default;
    };

    // A leaf certificate with its key, ready for a TLS server.
    struct TLSIdentity {
        std::shared_ptr<X509> certificate;
        KeychainKey key;
        std::string certificateDER;
        std::string authorityDER;  // sent along as the chain
        Date notAfter;
    };
    using Identity = std::shared_ptr<const TLSIdentity>;

    static constexpr std::string_view caKeyTag = "com.halvora.zentrol.inspector.ca-key";
    static constexpr std::string_view leafKeyTag = "com.halvora.zentrol.inspector.leaf-key";
    static constexpr std::string_view caKeyLabel = "Zentrol Local Debugging CA Key";
    static constexpr std::string_view leafKeyLabel = "Zentrol Leaf Key";
    static constexpr std::string_view caLabel = "Zentrol Local Debugging CA";
    static constexpr std::string_view leafLabelPrefix = "Zentrol Leaf ";
    static constexpr std::string_view publicCopyName = "Zentrol-Debugging-CA.cer";
    static constexpr size_t leafCacheLimit = 512;

    CertificateAuthority(Keychain& keychain, TrustSettings& trust, SettingsStore& settings, std::string inspectorFolder,
                         const Clock& clock = SystemClock::shared());

    // The process's authority, on the file key store and anchor trust of
    // this user. `useShared` replaces it before first use (tests, tools).
    static CertificateAuthority& shared();
    static void useShared(CertificateAuthority& authority);

    // "$XDG_DATA_HOME/Zentrol/Inspector".
    static std::string defaultInspectorFolder();
    const std::string& inspectorFolder() const { return inspectorFolder_; }
    // Creates it (and its parents) with mode 0700; failures are ignored.
    void createInspectorFolder() const;
    std::string publicCopyPath() const;

    // Creates the authority unless a usable one exists.
    Expected<void, Failure> createAuthority(std::string_view hostName);
    Expected<void, Failure> trustAuthority();
    // Removes keys, certificates, the stored name and the cached leaves; with
    // `removingTrust` (the user removes the certificate), the user's trust
    // first and the public copy too. Creating a new one replaces the copy
    // once the new one is made.
    Expected<void, Failure> removeAll(bool removingTrust);
    // The TLS identity for a host, cached per lower-cased host.
    Expected<Identity, Failure> identity(std::string_view host);

    // With no usable authority, key store items it could not read (its key
    // or certificate, damaged) are set aside under fresh names; the sentence
    // saying where they are, or nothing when none was found.
    std::optional<std::string> keepUnreadableItems();

    // The public copy holds the root's own bytes, readable by its owner: a
    // missing one is written, and anything else in its place (a pipe, a
    // link, a folder, other bytes, a file its owner can't read) is set aside
    // and the copy written again from the key store. The sentence saying
    // so; nothing when the copy was sound or there is no certificate.
    std::optional<std::string> checkPublicCopy();

    // The root certificate (DER) that belongs to the CA key, or nothing.
    std::optional<std::string> installedCertificate();
    KeychainKey privateKey(std::string_view tag) { return keychain_.privateKey(tag); }
    bool isTrusted(std::string_view der) { return trust_.isTrusted(der); }
    TrustSettings& trust() { return trust_; }

    // The uncompressed P-256 point of a key (65 bytes).
    static Expected<std::string, Failure> publicKeyBytes(EVP_PKEY* key);

private:
    Expected<std::string, Failure> sign(const CertificateRequest& request, EVP_PKEY* key);
    Expected<KeychainKey, Failure> makeKey(std::string_view tag, std::string_view label);
    void deleteAllKeys(std::string_view tag);
    void deleteAllCertificates(std::string_view label);

    Keychain& keychain_;
    TrustSettings& trust_;
    SettingsStore& settings_;
    std::string inspectorFolder_;
    const Clock& clock_;
    std::mutex lock_;
    std::map<std::string, Identity> leafCache_;
};

}  // namespace zentrol
