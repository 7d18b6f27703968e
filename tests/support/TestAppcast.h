#pragma once

#include <openssl/evp.h>

#include <string>
#include <string_view>

namespace zentrol::test {

// The project's test update feed: an Ed25519 key pair of its own that signs
// test archives, and appcast documents in the update framework's format.
class SigningKey {
public:
    SigningKey();
    ~SigningKey();
    SigningKey(const SigningKey&) = delete;
    SigningKey& operator=(const SigningKey&) = delete;

    // Base64 of the 32-byte public key, as Info.plist carries it.
    std::string publicBase64() const;
    // Base64 of the 64-byte signature of `message`.
    std::string sign(std::string_view message) const;

private:
    EVP_PKEY* key_ = nullptr;
};

// A whole feed around `items`.
std::string appcast(const std::string& items);
// One update: its build, display version, archive address, length and signature.
std::string appcastItem(const std::string& version, const std::string& display, const std::string& url,
                        size_t length, const std::string& signature);

}  // namespace zentrol::test
