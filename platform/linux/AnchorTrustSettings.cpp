#include "platform/linux/AnchorTrustSettings.h"

#include <sys/stat.h>

#include <filesystem>
#include <memory>

#include <fmt/format.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include "core/common/AtomicFile.h"
#include "core/common/ZentrolPaths.h"
#include "zentrol/platform/Keychain.h"

namespace zentrol {

namespace fs = std::filesystem;

namespace {

constexpr uint64_t maxAnchorBytes = 1 << 20;

std::unique_ptr<X509, decltype(&X509_free)> parse(std::string_view der)
{
    const auto* p = reinterpret_cast<const unsigned char*>(der.data());
    X509* cert = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
    // Trailing bytes are not a certificate.
    if (cert && p != reinterpret_cast<const unsigned char*>(der.data()) + der.size()) {
        X509_free(cert);
        cert = nullptr;
    }
    return {cert, X509_free};
}

}  // namespace

AnchorTrustSettings::AnchorTrustSettings(std::string folder) : folder_(std::move(folder)) {}

std::string AnchorTrustSettings::defaultFolder() { return ZentrolPaths::join(ZentrolPaths::supportFile("Keychain"), "Trust"); }

std::string AnchorTrustSettings::fileFor(std::string_view der) const
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(der.data(), der.size(), digest, &length, EVP_sha256(), nullptr);
    std::string name;
    for (unsigned int i = 0; i < length; ++i) name += fmt::format("{:02x}", digest[i]);
    return ZentrolPaths::join(folder_, name + ".der");
}

int32_t AnchorTrustSettings::trustAsRoot(std::string_view der)
{
    if (!parse(der)) return KeychainStatus::decode;
    std::lock_guard lock(mutex_);
    if (!AtomicFile::createDirectories(folder_, 0700)) return KeychainStatus::ioError;
    ::chmod(folder_.c_str(), 0700);
    return AtomicFile::write(fileFor(der), der, 0600) ? KeychainStatus::success : KeychainStatus::ioError;
}

int32_t AnchorTrustSettings::removeTrust(std::string_view der)
{
    std::lock_guard lock(mutex_);
    std::error_code error;
    if (fs::remove(fileFor(der), error)) return KeychainStatus::success;
    return error ? KeychainStatus::ioError : KeychainStatus::itemNotFound;
}

std::vector<std::string> AnchorTrustSettings::anchors()
{
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder_, error)) {
        if (entry.path().extension() != ".der") continue;
        const auto contents = AtomicFile::readStored(entry.path().string(), maxAnchorBytes);
        if (contents && parse(contents->bytes)) out.push_back(contents->bytes);
    }
    return out;
}

bool AnchorTrustSettings::isTrusted(std::string_view der)
{
    const auto cert = parse(der);
    if (!cert) return false;
    std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> store(X509_STORE_new(), X509_STORE_free);
    if (!store || X509_STORE_set_default_paths(store.get()) != 1) return false;
    for (const auto& anchor : anchors())
        if (auto a = parse(anchor)) X509_STORE_add_cert(store.get(), a.get());
    std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)> context(X509_STORE_CTX_new(), X509_STORE_CTX_free);
    if (!context || X509_STORE_CTX_init(context.get(), store.get(), cert.get(), nullptr) != 1) return false;
    return X509_verify_cert(context.get()) == 1;
}

}  // namespace zentrol
