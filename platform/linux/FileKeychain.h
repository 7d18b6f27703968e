#pragma once

#include <mutex>
#include <string>

#include "zentrol/platform/Keychain.h"

namespace zentrol {

// The key store where no Secret Service runs: a 0700 folder with one 0600
// file per item, each written atomically. Keys are read into this process
// only to sign; nothing here writes them anywhere else.
class FileKeychain final : public Keychain {
public:
    explicit FileKeychain(std::string folder);
    // "$XDG_DATA_HOME/Zentrol/Keychain".
    static std::string defaultFolder();

    Expected<KeychainKey, int32_t> generateKey(std::string_view tag, std::string_view label) override;
    KeychainKey privateKey(std::string_view tag) override;
    int32_t deleteKey(std::string_view tag) override;
    int32_t addCertificate(std::string_view der, std::string_view label) override;
    std::vector<KeychainCertificate> certificates(std::optional<std::string_view> label) override;
    int32_t deleteCertificate(std::string_view label) override;
    std::vector<UnreadableKeychainItem> unreadableItems() override;

    const std::string& folder() const { return folder_; }

private:
    struct Item;
    std::vector<Item> itemsLocked(std::vector<UnreadableKeychainItem>* unreadable = nullptr) const;
    int32_t storeLocked(const Item& item);
    bool prepareFolderLocked();

    std::string folder_;
    std::mutex mutex_;
};

}  // namespace zentrol
