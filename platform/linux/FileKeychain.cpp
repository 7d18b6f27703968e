#include "platform/linux/FileKeychain.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>

#include "core/common/AtomicFile.h"
#include "core/common/ZentrolPaths.h"
#include "core/traffic/X509Builder.h"

namespace zentrol {

namespace fs = std::filesystem;

// One stored item: a key (tag, label, PKCS#8 PEM) or a certificate (label, PEM).
struct FileKeychain::Item {
    std::string file;
    bool isKey = false;
    std::string tag;
    std::string label;
    std::string pem;
};

namespace {

constexpr mode_t folderMode = 0700;
constexpr mode_t itemMode = 0600;
constexpr uint64_t maxItemBytes = 1 << 20;

struct BioDeleter {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
using Bio = std::unique_ptr<BIO, BioDeleter>;

KeychainKey keyFromPEM(const std::string& pem)
{
    Bio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    if (!bio) return nullptr;
    EVP_PKEY* key = PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr);
    return key ? KeychainKey(key, EVP_PKEY_free) : nullptr;
}

std::optional<std::string> pemOfKey(EVP_PKEY* key)
{
    Bio bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1)
        return std::nullopt;
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<size_t>(size));
}

std::optional<std::string> derFromPEM(const std::string& pem)
{
    Bio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    if (!bio) return std::nullopt;
    X509* cert = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr);
    if (!cert) return std::nullopt;
    unsigned char* out = nullptr;
    const int size = i2d_X509(cert, &out);
    X509_free(cert);
    if (size <= 0) return std::nullopt;
    std::string der(reinterpret_cast<char*>(out), static_cast<size_t>(size));
    OPENSSL_free(out);
    return der;
}

// Names sort in the order the items were stored.
std::string newItemName()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    unsigned char random[6]{};
    RAND_bytes(random, sizeof random);
    std::string suffix;
    for (unsigned char b : random) suffix += fmt::format("{:02x}", b);
    return fmt::format("{:020d}-{}.item", std::chrono::duration_cast<std::chrono::nanoseconds>(now).count(), suffix);
}

}  // namespace

FileKeychain::FileKeychain(std::string folder) : folder_(std::move(folder)) {}

std::string FileKeychain::defaultFolder() { return ZentrolPaths::supportFile("Keychain"); }

bool FileKeychain::prepareFolderLocked()
{
    if (!AtomicFile::createDirectories(folder_, folderMode)) return false;
    ::chmod(folder_.c_str(), folderMode);
    return true;
}

std::vector<FileKeychain::Item> FileKeychain::itemsLocked(std::vector<UnreadableKeychainItem>* unreadable) const
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder_, error)) {
        const std::string name = entry.path().filename().string();
        if (name.ends_with(".item")) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    std::vector<Item> items;
    for (const auto& name : names) {
        const std::string path = ZentrolPaths::join(folder_, name);
        // Not one of ours, or damaged: not an item.
        const auto notAnItem = [&](std::optional<FileError> error = std::nullopt) {
            if (unreadable) unreadable->push_back({path, std::move(error)});
        };
        const auto contents = AtomicFile::readStored(path, maxItemBytes);
        if (!contents) {
            notAnItem(contents.error());
            continue;
        }
        try {
            const auto json = nlohmann::json::parse(contents->bytes);
            Item item;
            item.file = path;
            item.isKey = json.at("class").get<std::string>() == "key";
            if (item.isKey) item.tag = json.at("tag").get<std::string>();
            item.label = json.at("label").get<std::string>();
            item.pem = json.at("pem").get<std::string>();
            if (item.isKey ? !keyFromPEM(item.pem) : !derFromPEM(item.pem)) {
                notAnItem();
                continue;
            }
            items.push_back(std::move(item));
        } catch (const nlohmann::json::exception&) {
            notAnItem();
        }
    }
    return items;
}

std::vector<UnreadableKeychainItem> FileKeychain::unreadableItems()
{
    std::lock_guard lock(mutex_);
    // The store itself: a file, a link to nothing or a folder it can't list
    // in its place holds what may have been the items.
    struct stat place{};
    if (::lstat(folder_.c_str(), &place) == 0) {
        struct stat folder{};
        bool listable = ::stat(folder_.c_str(), &folder) == 0 && S_ISDIR(folder.st_mode);
        if (listable) {
            std::error_code error;
            const fs::directory_iterator probe(folder_, error);
            listable = !error;
        }
        if (!listable) return {{folder_, std::nullopt}};
    }
    std::vector<UnreadableKeychainItem> unreadable;
    (void)itemsLocked(&unreadable);
    return unreadable;
}

int32_t FileKeychain::storeLocked(const Item& item)
{
    if (!prepareFolderLocked()) return KeychainStatus::ioError;
    std::string bytes;
    try {
        nlohmann::json json = {{"version", 1}, {"class", item.isKey ? "key" : "certificate"}, {"label", item.label},
                               {"pem", item.pem}};
        if (item.isKey) json["tag"] = item.tag;
        bytes = json.dump();
    } catch (const nlohmann::json::exception&) {
        return KeychainStatus::param;  // a tag or label that is not UTF-8
    }
    const auto written = AtomicFile::write(ZentrolPaths::join(folder_, newItemName()), bytes, itemMode);
    return written ? KeychainStatus::success : KeychainStatus::ioError;
}

Expected<KeychainKey, int32_t> FileKeychain::generateKey(std::string_view tag, std::string_view label)
{
    EVP_PKEY* raw = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    if (!raw) return Unexpected{KeychainStatus::allocate};
    KeychainKey key(raw, EVP_PKEY_free);
    const auto pem = pemOfKey(raw);
    if (!pem) return Unexpected{KeychainStatus::allocate};
    std::lock_guard lock(mutex_);
    const int32_t status = storeLocked({{}, true, std::string(tag), std::string(label), *pem});
    if (status != KeychainStatus::success) return Unexpected{status};
    return key;
}

KeychainKey FileKeychain::privateKey(std::string_view tag)
{
    std::lock_guard lock(mutex_);
    for (const auto& item : itemsLocked())
        if (item.isKey && item.tag == tag)
            if (auto key = keyFromPEM(item.pem)) return key;
    return nullptr;
}

int32_t FileKeychain::deleteKey(std::string_view tag)
{
    std::lock_guard lock(mutex_);
    for (const auto& item : itemsLocked()) {
        if (!item.isKey || item.tag != tag) continue;
        std::error_code error;
        return fs::remove(item.file, error) ? KeychainStatus::success : KeychainStatus::ioError;
    }
    return KeychainStatus::itemNotFound;
}

int32_t FileKeychain::addCertificate(std::string_view der, std::string_view label)
{
    std::lock_guard lock(mutex_);
    for (const auto& item : itemsLocked())
        if (!item.isKey && item.label == label && derFromPEM(item.pem) == der) return KeychainStatus::duplicateItem;
    const std::string pem = X509Builder::pem(der);
    if (!derFromPEM(pem)) return KeychainStatus::decode;
    return storeLocked({{}, false, {}, std::string(label), pem});
}

std::vector<KeychainCertificate> FileKeychain::certificates(std::optional<std::string_view> label)
{
    std::lock_guard lock(mutex_);
    std::vector<KeychainCertificate> out;
    for (const auto& item : itemsLocked()) {
        if (item.isKey || (label && item.label != *label)) continue;
        if (auto der = derFromPEM(item.pem)) out.push_back({item.label, std::move(*der)});
    }
    return out;
}

int32_t FileKeychain::deleteCertificate(std::string_view label)
{
    std::lock_guard lock(mutex_);
    for (const auto& item : itemsLocked()) {
        if (item.isKey || item.label != label) continue;
        std::error_code error;
        return fs::remove(item.file, error) ? KeychainStatus::success : KeychainStatus::ioError;
    }
    return KeychainStatus::itemNotFound;
}

}  // namespace zentrol
