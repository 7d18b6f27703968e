#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/Date.h"

namespace zentrol {

// The few DER encodings that certificates need. Every function returns the
// complete encoding (tag, length and content) as bytes.
struct DER {
    static std::string length(uint64_t count);
    static std::string tlv(uint8_t tag, std::string_view content);
    static std::string sequence(const std::vector<std::string>& elements);
    static std::string set(const std::vector<std::string>& elements);  // kept in the given order
    // Constructed, context-specific [n], n below 31.
    static std::string context(uint8_t number, std::string_view content);
    static std::string null();
    static std::string boolean(bool value);
    static std::string octetString(std::string_view bytes);
    static std::string bitString(std::string_view bytes);  // no unused bits
    static std::string utf8String(std::string_view text);
    static std::string printableString(std::string_view text);
    // A non-negative INTEGER from its big-endian magnitude.
    static std::string integer(std::string_view magnitude);
    static std::string integer(uint64_t value);
    // From dotted text of at least two arcs ("1.2.840.10045.2.1").
    static std::string oid(std::string_view dotted);
    // UTCTime from 1950 to 2049, GeneralizedTime outside them (RFC 5280),
    // whole seconds.
    static std::string time(Date date);
};

// The object identifiers certificates here are made of.
struct OID {
    static constexpr std::string_view commonName = "2.5.4.3";
    static constexpr std::string_view organizationName = "2.5.4.10";
    static constexpr std::string_view organizationalUnitName = "2.5.4.11";
    static constexpr std::string_view ecPublicKey = "1.2.840.10045.2.1";
    static constexpr std::string_view prime256v1 = "1.2.840.10045.3.1.7";
    static constexpr std::string_view ecdsaWithSHA256 = "1.2.840.10045.4.3.2";
    static constexpr std::string_view basicConstraints = "2.5.29.19";
    static constexpr std::string_view keyUsage = "2.5.29.15";
    static constexpr std::string_view extKeyUsage = "2.5.29.37";
    static constexpr std::string_view subjectAltName = "2.5.29.17";
    static constexpr std::string_view subjectKeyIdentifier = "2.5.29.14";
    static constexpr std::string_view authorityKeyIdentifier = "2.5.29.35";
    static constexpr std::string_view serverAuth = "1.3.6.1.5.5.7.3.1";
};

}  // namespace zentrol
