#include "tests/support/TestAppcast.h"

#include "core/common/Base64.h"

namespace zentrol::test {

SigningKey::SigningKey()
{
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    EVP_PKEY_keygen_init(ctx);
    EVP_PKEY_keygen(ctx, &key_);
    EVP_PKEY_CTX_free(ctx);
}

SigningKey::~SigningKey() { EVP_PKEY_free(key_); }

std::string SigningKey::publicBase64() const
{
    unsigned char raw[32];
    size_t length = sizeof raw;
    EVP_PKEY_get_raw_public_key(key_, raw, &length);
    return Base64::encoded(std::string(reinterpret_cast<char*>(raw), length));
}

std::string SigningKey::sign(std::string_view message) const
{
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key_);
    unsigned char signature[64];
    size_t length = sizeof signature;
    EVP_DigestSign(ctx, signature, &length, reinterpret_cast<const unsigned char*>(message.data()), message.size());
    EVP_MD_CTX_free(ctx);
    return Base64::encoded(std::string(reinterpret_cast<char*>(signature), length));
}

std::string appcast(const std::string& items)
{
    return R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:ue="https://halvora.com/xmlns/update-engine">
  <channel><title>Zentrol</title>)" +
           items + "</channel></rss>";
}

std::string appcastItem(const std::string& version, const std::string& display, const std::string& url,
                        size_t length, const std::string& signature)
{
    return "<item><title>Version " + display + "</title><ue:version>" + version + "</ue:version>" +
           "<ue:shortVersionString>" + display + "</ue:shortVersionString>" + "<enclosure url=\"" + url +
           "\" length=\"" + std::to_string(length) + "\" type=\"application/octet-stream\" ue:edSignature=\"" +
           signature + "\"/></item>";
}

}  // namespace zentrol::test
