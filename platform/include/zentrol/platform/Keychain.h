#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <openssl/types.h>

#include "core/common/AtomicFile.h"
#include "core/common/Expected.h"

namespace zentrol {

// Status codes of key-store operations, as the Mac's Security framework
// numbers them, so callers can tell "already there" and "not found" apart.
struct KeychainStatus {
    static constexpr int32_t success = 0;
    static constexpr int32_t ioError = -36;
    static constexpr int32_t param = -50;
    static constexpr int32_t allocate = -108;
    static constexpr int32_t authFailed = -25293;
    static constexpr int32_t duplicateItem = -25299;
    static constexpr int32_t itemNotFound = -25300;
    static constexpr int32_t decode = -26275;

    // The platform's sentence for a status, or nothing for a status it has
    // no sentence for.
    static std::optional<std::string> message(int32_t status);
};

// A private key held by the key store. It signs and backs a TLS server in
// this process; the store offers no way to read its bytes out.
using KeychainKey = std::shared_ptr<EVP_PKEY>;

struct KeychainCertificate {
    std::string label;
    std::string der;
    friend bool operator==(const KeychainCertificate&, const KeychainCertificate&) = default;
};

// A stored item the key store could not read: where it is, and the read's
// own failure when reading it failed (rather than what it held).
struct UnreadableKeychainItem {
    std::string path;
    std::optional<FileError> error;
};

// The user's key store: private keys found by an application tag and
// certificates found by a label. Keys are EC P-256, permanent and never
// exported.
class Keychain {
public:
    virtual ~Keychain() = default;

    // Makes and stores a new key under the tag (another key with the same
    // tag may already exist, as on a Mac).
    virtual Expected<KeychainKey, int32_t> generateKey(std::string_view tag, std::string_view label) = 0;
    // The first key stored under the tag, or nothing.
    virtual KeychainKey privateKey(std::string_view tag) = 0;
    // Deletes one key with the tag: success, or itemNotFound when none is left.
    virtual int32_t deleteKey(std::string_view tag) = 0;

    // duplicateItem when the same certificate already has that label.
    virtual int32_t addCertificate(std::string_view der, std::string_view label) = 0;
    // Every certificate with the label, or every certificate when none is given.
    virtual std::vector<KeychainCertificate> certificates(std::optional<std::string_view> label) = 0;
    // Deletes one certificate with exactly this label: success or itemNotFound.
    virtual int32_t deleteCertificate(std::string_view label) = 0;

    // Where the stored items it could not read are (damaged bytes, no
    // permission, something other than a file in an item's place). They are
    // no key or certificate, so nothing above finds or deletes them.
    virtual std::vector<UnreadableKeychainItem> unreadableItems() { return {}; }
};

}  // namespace zentrol
