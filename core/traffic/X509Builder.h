#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/common/Date.h"
#include "core/common/Expected.h"

namespace zentrol {

struct CertificateName {
    std::string commonName;
    std::optional<std::string> organization;
    std::optional<std::string> organizationalUnit;

    friend bool operator==(const CertificateName&, const CertificateName&) = default;
};

// What the local certificate authority asks to be certified. Byte fields are
// raw bytes; the public key is an uncompressed P-256 point (04, X, Y).
struct CertificateRequest {
    struct Leaf {
        std::vector<std::string> hosts;  // names and addresses, in order
        std::string issuerKeyID;
        friend bool operator==(const Leaf&, const Leaf&) = default;
    };
    struct RootCA {
        friend bool operator==(const RootCA&, const RootCA&) = default;
    };
    using Kind = std::variant<Leaf, RootCA>;

    Kind kind;
    CertificateName subject;
    CertificateName issuer;  // equals `subject` for the root
    std::string serial;      // big-endian magnitude
    Date notBefore;
    Date notAfter;
    std::string publicKey;

    friend bool operator==(const CertificateRequest&, const CertificateRequest&) = default;
};

// Builds the DER of X.509 v3 certificates for the local certificate
// authority; the caller signs the to-be-signed bytes (ECDSA with SHA-256).
struct X509Builder {
    struct Failure {
        enum class Kind { badHost, badPublicKey, noHosts };
        Kind kind = Kind::badPublicKey;
        std::string host;  // for badHost, as it stood in the request

        static Failure badHost(std::string host) { return {Kind::badHost, std::move(host)}; }
        static Failure badPublicKey() { return {Kind::badPublicKey, {}}; }
        static Failure noHosts() { return {Kind::noHosts, {}}; }
        friend bool operator==(const Failure&, const Failure&) = default;
    };

    static constexpr size_t publicKeyLength = 65;
    static constexpr size_t serialLength = 16;

    // The TBSCertificate of RFC 5280, or why the request cannot be certified.
    static Expected<std::string, Failure> tbsCertificate(const CertificateRequest& request);
    // The signed certificate: the TBS bytes, the algorithm and the DER
    // ECDSA-Sig-Value, both inserted unchanged.
    static std::string certificate(std::string_view tbs, std::string_view signature);
    // "-----BEGIN CERTIFICATE-----", Base64 at 64 columns, the end line, LF after each.
    static std::string pem(std::string_view der);
    // The first 20 bytes of the key after its format byte (not a hash), so
    // the root's subject key id and its leaves' authority key id agree.
    static std::string keyIdentifier(std::string_view publicKey);
    // 16 bytes from `nextByte`, the first made positive and non-zero.
    static std::string randomSerial(const std::function<uint8_t()>& nextByte);
    static std::string subjectPublicKeyInfo(std::string_view publicKey);
    // Organization, unit (when present), then common name, as UTF8Strings.
    static std::string name(const CertificateName& name);
    static std::string extension(std::string_view oid, bool critical, std::string_view value);
    // A host name (with an optional leading "*.") that may be written as a dNSName.
    static bool isValidDNSName(std::string_view text);
    // The 4 or 16 bytes of a literal IPv4 or IPv6 address (no zone, no
    // embedded IPv4), or nothing.
    static std::optional<std::string> ipAddressBytes(std::string_view text);
};

}  // namespace zentrol
