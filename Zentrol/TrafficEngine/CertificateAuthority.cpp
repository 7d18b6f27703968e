#include "Zentrol/TrafficEngine/CertificateAuthority.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include <fmt/format.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/x509.h>

#include "core/common/AsciiText.h"
#include "core/common/AtomicFile.h"
#include "core/common/StoredDamage.h"
#include "core/common/SettingsKeys.h"
#include "core/common/ZentrolPaths.h"
#include "core/traffic/ZentrolCertificatePolicy.h"
#include "platform/linux/AnchorTrustSettings.h"
#include "platform/linux/FileKeychain.h"
#include "platform/linux/PlistSettingsStore.h"

namespace zentrol {

namespace {

// A delete removes one matching item; this many tries empties any real store.
constexpr int deleteAttempts = 64;

CertificateAuthority*& sharedAuthority()
{
    static CertificateAuthority* authority = nullptr;
    return authority;
}

std::shared_ptr<X509> certificateAuthorityParseCertificate(std::string_view der)
{
    const auto* p = reinterpret_cast<const unsigned char*>(der.data());
    X509* cert = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
    if (cert && p != reinterpret_cast<const unsigned char*>(der.data()) + der.size()) {
        X509_free(cert);
        cert = nullptr;
    }
    return cert ? std::shared_ptr<X509>(cert, X509_free) : nullptr;
}

std::optional<std::string> certificatePublicKey(std::string_view der)
{
    const auto cert = certificateAuthorityParseCertificate(der);
    if (!cert) return std::nullopt;
    EVP_PKEY* key = X509_get0_pubkey(cert.get());
    if (!key) return std::nullopt;
    auto bytes = CertificateAuthority::publicKeyBytes(key);
    if (!bytes) return std::nullopt;
    return *bytes;
}

std::string randomSerial()
{
    return X509Builder::randomSerial([] {
        unsigned char byte = 0;
        RAND_bytes(&byte, 1);
        return static_cast<uint8_t>(byte);
    });
}

std::string builderText(const X509Builder::Failure& failure)
{
    switch (failure.kind) {
    case X509Builder::Failure::Kind::badHost: return "“" + failure.host + "” can’t be named in a certificate.";
    case X509Builder::Failure::Kind::noHosts: return "A certificate needs a host name.";
    case X509Builder::Failure::Kind::badPublicKey: return "Public key unreadable";
    }
    return "The certificate couldn’t be created.";
}

}  // namespace

std::string CertificateAuthority::Failure::description() const
{
    switch (kind) {
    case Kind::keychain: {
        const auto message = KeychainStatus::message(status);
        return text + ": " + (message ? *message : fmt::format("error {}", status));
    }
    case Kind::crypto: return text;
    case Kind::noCA: return "There’s no Zentrol certificate yet.";
    }
    return text;
}

CertificateAuthority::CertificateAuthority(Keychain& keychain, TrustSettings& trust, SettingsStore& settings,
                                           std::string inspectorFolder, const Clock& clock)
    : keychain_(keychain), trust_(trust), settings_(settings), inspectorFolder_(std::move(inspectorFolder)), clock_(clock)
{
}

CertificateAuthority& CertificateAuthority::shared()
{
    static CertificateAuthority* authority = [] {
        if (sharedAuthority()) return sharedAuthority();
        static FileKeychain keychain(FileKeychain::defaultFolder());
        static AnchorTrustSettings trust(AnchorTrustSettings::defaultFolder());
        static const std::shared_ptr<PlistSettingsStore> settings = PlistSettingsStore::shared(ZentrolPaths::settingsFile());
        static CertificateAuthority made(keychain, trust, *settings, defaultInspectorFolder());
        return &made;
    }();
    return *authority;
}

void CertificateAuthority::useShared(CertificateAuthority& authority) { sharedAuthority() = &authority; }

std::string CertificateAuthority::defaultInspectorFolder() { return ZentrolPaths::supportFile("Inspector"); }

void CertificateAuthority::createInspectorFolder() const
{
    if (AtomicFile::createDirectories(inspectorFolder_, 0700)) ::chmod(inspectorFolder_.c_str(), 0700);
}

std::string CertificateAuthority::publicCopyPath() const { return ZentrolPaths::join(inspectorFolder_, publicCopyName); }

Expected<std::string, CertificateAuthority::Failure> CertificateAuthority::publicKeyBytes(EVP_PKEY* key)
{
    if (!key) return Unexpected{Failure::crypto("No public key")};
    unsigned char* out = nullptr;
    const size_t size = EVP_PKEY_get1_encoded_public_key(key, &out);
    std::string bytes;
    if (out && size == X509Builder::publicKeyLength) bytes.assign(reinterpret_cast<const char*>(out), size);
    OPENSSL_free(out);
    if (bytes.empty()) return Unexpected{Failure::crypto("Public key unreadable")};
    return Expected<std::string, Failure>(std::move(bytes));
}

Expected<KeychainKey, CertificateAuthority::Failure> CertificateAuthority::makeKey(std::string_view tag,
                                                                                  std::string_view label)
{
    auto key = keychain_.generateKey(tag, label);
    if (!key || !*key) return Unexpected{Failure::crypto("Key generation failed")};
    return *key;
}

Expected<std::string, CertificateAuthority::Failure> CertificateAuthority::sign(const CertificateRequest& request,
                                                                               EVP_PKEY* key)
{
    const auto tbs = X509Builder::tbsCertificate(request);
    if (!tbs) return Unexpected{Failure::crypto(builderText(tbs.error()))};
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    size_t size = 0;
    if (!context || EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key) != 1 ||
        EVP_DigestSign(context.get(), nullptr, &size, reinterpret_cast<const unsigned char*>(tbs->data()),
                       tbs->size()) != 1)
        return Unexpected{Failure::crypto("Signing failed")};
    std::string signature(size, '\0');
    if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &size,
                       reinterpret_cast<const unsigned char*>(tbs->data()), tbs->size()) != 1)
        return Unexpected{Failure::crypto("Signing failed")};
    signature.resize(size);
    return X509Builder::certificate(*tbs, signature);
}

void CertificateAuthority::deleteAllKeys(std::string_view tag)
{
    for (int i = 0; i < deleteAttempts && keychain_.deleteKey(tag) == KeychainStatus::success; ++i) {
    }
}

void CertificateAuthority::deleteAllCertificates(std::string_view label)
{
    for (int i = 0; i < deleteAttempts && keychain_.deleteCertificate(label) == KeychainStatus::success; ++i) {
    }
}

std::optional<std::string> CertificateAuthority::installedCertificate()
{
    const KeychainKey key = keychain_.privateKey(caKeyTag);
    if (!key) return std::nullopt;
    const auto publicKey = publicKeyBytes(key.get());
    if (!publicKey) return std::nullopt;
    for (const auto& certificate : keychain_.certificates(caLabel))
        if (certificatePublicKey(certificate.der) == *publicKey) return certificate.der;
    return std::nullopt;
}

std::optional<std::string> CertificateAuthority::keepUnreadableItems()
{
    if (installedCertificate()) return std::nullopt;
    const std::vector<UnreadableKeychainItem> unreadable = keychain_.unreadableItems();
    if (unreadable.empty()) return std::nullopt;
    constexpr std::string_view what = "certificate", instead = "tunnelling HTTPS untouched";
    std::vector<std::string> kept;
    for (const UnreadableKeychainItem& item : unreadable) {
        const auto aside = AtomicFile::keepAside(item.path);
        if (!aside) return StoredDamage::left(what, item.path, instead, false, StoredDamage::reason(item.error));
        kept.push_back(*aside);
    }
    // The reason of a file is said of one kept file alone.
    if (kept.size() == 1)
        return StoredDamage::kept(what, instead, kept.front(), StoredDamage::reason(unreadable.front().error));
    return StoredDamage::kept(what, instead, kept);
}

std::optional<std::string> CertificateAuthority::checkPublicCopy()
{
    const auto certificate = installedCertificate();
    if (!certificate) return std::nullopt;
    const std::string path = publicCopyPath();
    constexpr std::string_view what = "public copy of the certificate";
    struct stat info{};
    const bool missing = ::lstat(path.c_str(), &info) != 0 && errno == ENOENT;
    if (!missing && S_ISREG(info.st_mode) && (info.st_mode & S_IRUSR) &&
        static_cast<uint64_t>(info.st_size) == certificate->size()) {
        // One byte past the certificate's length tells a longer file.
        const auto read = AtomicFile::readStored(path, certificate->size() + 1);
        if (read && !read->truncated && read->bytes == *certificate) return std::nullopt;
    }
    std::optional<std::string> kept;
    if (!missing) {
        const auto aside = AtomicFile::keepAside(path);
        if (!aside) return StoredDamage::left(what, path, "handing out what stands there");
        kept = *aside;
    }
    createInspectorFolder();
    if (auto written = AtomicFile::write(path, *certificate, 0644); !written)
        return StoredDamage::notSaved(what, written.error(),
                                      kept ? "What stood there was kept as “" + *kept + "”."
                                           : std::string("There is no copy to hand out until it can be written."));
    if (!kept) return std::nullopt;
    return StoredDamage::kept(what, "handing out a new one written from the certificate", *kept);
}

Expected<void, CertificateAuthority::Failure> CertificateAuthority::createAuthority(std::string_view hostName)
{
    if (installedCertificate() && keychain_.privateKey(caKeyTag)) return {};
    if (auto removed = removeAll(false); !removed) return removed;

    const auto key = makeKey(caKeyTag, caKeyLabel);
    if (!key) return Unexpected{key.error()};
    const auto publicKey = publicKeyBytes(key->get());
    if (!publicKey) return Unexpected{publicKey.error()};

    const Date now = clock_.now();
    const CertificateName name = ZentrolCertificatePolicy::caName(hostName, now);
    CertificateRequest request;
    request.kind = CertificateRequest::RootCA{};
    request.subject = name;
    request.issuer = name;
    request.serial = randomSerial();
    request.notBefore = now.addingTimeInterval(-ZentrolCertificatePolicy::backdate);
    request.notAfter = now.addingTimeInterval(ZentrolCertificatePolicy::caLifetime);
    request.publicKey = *publicKey;
    const auto der = sign(request, key->get());
    if (!der) return Unexpected{der.error()};
    if (!certificateAuthorityParseCertificate(*der)) return Unexpected{Failure::crypto("The certificate couldn’t be created.")};

    const int32_t status = keychain_.addCertificate(*der, caLabel);
    if (status != KeychainStatus::success && status != KeychainStatus::duplicateItem)
        return Unexpected{Failure::keychain(status, "Saving the certificate")};
    settings_.setString(SettingsKeys::inspectorCACommonName, name.commonName);
    createInspectorFolder();
    // The copy of the one it replaces goes only now, written over by the new
    // one's; anything but a file in its place is kept beside it.
    if (!AtomicFile::holdsOtherThanRegularFile(publicCopyPath()) || AtomicFile::keepAside(publicCopyPath()))
        (void)AtomicFile::write(publicCopyPath(), *der, 0644);
    return {};
}

Expected<void, CertificateAuthority::Failure> CertificateAuthority::trustAuthority()
{
    const auto certificate = installedCertificate();
    if (!certificate) return Unexpected{Failure::noCA()};
    const int32_t status = trust_.trustAsRoot(*certificate);
    if (status != KeychainStatus::success) return Unexpected{Failure::keychain(status, "Trusting the certificate")};
    return {};
}

Expected<void, CertificateAuthority::Failure> CertificateAuthority::removeAll(bool removingTrust)
{
    if (removingTrust) {
        for (const auto& certificate : keychain_.certificates(caLabel)) {
            const int32_t status = trust_.removeTrust(certificate.der);
            if (status != KeychainStatus::success && status != KeychainStatus::itemNotFound)
                return Unexpected{Failure::keychain(status, "Removing the trust setting")};
        }
    }
    deleteAllCertificates(caLabel);
    deleteAllKeys(caKeyTag);
    deleteAllKeys(leafKeyTag);
    for (const auto& certificate : keychain_.certificates(std::nullopt))
        if (certificate.label.starts_with(leafLabelPrefix)) deleteAllCertificates(certificate.label);
    settings_.remove(SettingsKeys::inspectorCACommonName);
    // Creating a new one replaces the copy once it is made; removing all
    // removes it with the certificate.
    if (removingTrust) std::remove(publicCopyPath().c_str());
    std::lock_guard lock(lock_);
    leafCache_.clear();
    return {};
}

Expected<CertificateAuthority::Identity, CertificateAuthority::Failure> CertificateAuthority::identity(
    std::string_view requestedHost)
{
    const std::string host = AsciiText::lowercased(requestedHost);
    {
        std::lock_guard lock(lock_);
        const auto cached = leafCache_.find(host);
        if (cached != leafCache_.end() &&
            !ZentrolCertificatePolicy::needsRenewal(cached->second->notAfter, clock_.now()))
            return cached->second;
    }

    const KeychainKey caKey = keychain_.privateKey(caKeyTag);
    if (!caKey) return Unexpected{Failure::noCA()};
    const auto commonName = settings_.stringValue(SettingsKeys::inspectorCACommonName);
    if (!commonName) return Unexpected{Failure::noCA()};
    const auto caPublicKey = publicKeyBytes(caKey.get());
    if (!caPublicKey) return Unexpected{caPublicKey.error()};
    const auto authority = installedCertificate();
    if (!authority) return Unexpected{Failure::noCA()};

    KeychainKey leafKey = keychain_.privateKey(leafKeyTag);
    if (!leafKey) {
        auto made = makeKey(leafKeyTag, leafKeyLabel);
        if (!made) return Unexpected{made.error()};
        leafKey = *made;
    }
    const auto leafPublicKey = publicKeyBytes(leafKey.get());
    if (!leafPublicKey) return Unexpected{leafPublicKey.error()};

    const Date now = clock_.now();
    CertificateRequest request;
    request.kind = CertificateRequest::Leaf{ZentrolCertificatePolicy::leafHosts(host),
                                            X509Builder::keyIdentifier(*caPublicKey)};
    request.subject = {host, std::string(ZentrolCertificatePolicy::organization), std::nullopt};
    request.issuer = {*commonName, std::string(ZentrolCertificatePolicy::organization),
                      std::string(ZentrolCertificatePolicy::organizationalUnit)};
    request.serial = randomSerial();
    request.notBefore = now.addingTimeInterval(-ZentrolCertificatePolicy::backdate);
    request.notAfter = now.addingTimeInterval(ZentrolCertificatePolicy::leafLifetime);
    request.publicKey = *leafPublicKey;
    const auto der = sign(request, caKey.get());
    if (!der) return Unexpected{der.error()};
    const auto certificate = certificateAuthorityParseCertificate(*der);
    if (!certificate) return Unexpected{Failure::crypto("Leaf certificate rejected")};
    // The identity pairs the certificate with the leaf key it was made for.
    if (X509_check_private_key(certificate.get(), leafKey.get()) != 1)
        return Unexpected{Failure::keychain(KeychainStatus::itemNotFound, "Creating the TLS identity for " + host)};

    auto identity = std::make_shared<TLSIdentity>();
    identity->certificate = certificate;
    identity->key = leafKey;
    identity->certificateDER = *der;
    identity->authorityDER = *authority;
    identity->notAfter = request.notAfter;
    std::lock_guard lock(lock_);
    if (leafCache_.size() >= leafCacheLimit) leafCache_.clear();
    leafCache_[host] = identity;
    return Identity(identity);
}

}  // namespace zentrol
