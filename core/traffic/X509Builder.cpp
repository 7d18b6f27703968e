#include "core/traffic/X509Builder.h"

#include <algorithm>
#include <charconv>

#include "core/common/AsciiText.h"
#include "core/common/Base64.h"
#include "core/traffic/DER.h"

namespace zentrol {
namespace {

std::vector<std::string_view> split(std::string_view text, std::string_view separator)
{
    std::vector<std::string_view> parts;
    for (size_t start = 0;;) {
        const size_t found = text.find(separator, start);
        if (found == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, found - start));
        start = found + separator.size();
    }
}

template <class T>
std::optional<T> number(std::string_view text, int base)
{
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

bool isDigitsOnly(std::string_view text, bool hexadecimal)
{
    for (const char c : text) {
        const bool digit = c >= '0' && c <= '9';
        const bool hex = (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!digit && !(hexadecimal && hex)) return false;
    }
    return !text.empty();
}

std::optional<std::string> ipv4Bytes(std::string_view text)
{
    const auto parts = split(text, ".");
    if (parts.size() != 4) return std::nullopt;
    std::string bytes;
    for (const auto part : parts) {
        const auto value = isDigitsOnly(part, false) ? number<uint32_t>(part, 10) : std::nullopt;
        if (!value || *value > 255) return std::nullopt;
        bytes.push_back(static_cast<char>(*value));
    }
    return bytes;
}

// Groups of one side of "::"; an empty side has none.
std::optional<std::vector<uint16_t>> hexGroups(std::string_view side)
{
    std::vector<uint16_t> groups;
    if (side.empty()) return groups;
    for (const auto part : split(side, ":")) {
        const auto value = isDigitsOnly(part, true) ? number<uint32_t>(part, 16) : std::nullopt;
        if (!value || *value > 0xFFFF) return std::nullopt;
        groups.push_back(static_cast<uint16_t>(*value));
    }
    return groups;
}

std::optional<std::string> ipv6Bytes(std::string_view text)
{
    const auto sides = split(text, "::");
    if (sides.size() > 2) return std::nullopt;
    const auto head = hexGroups(sides[0]);
    if (!head) return std::nullopt;
    std::vector<uint16_t> groups = *head;
    if (sides.size() == 1) {
        if (groups.size() != 8) return std::nullopt;
    } else {
        const auto tail = hexGroups(sides[1]);
        if (!tail || groups.size() + tail->size() > 8) return std::nullopt;
        groups.resize(8 - tail->size(), 0);
        groups.insert(groups.end(), tail->begin(), tail->end());
    }
    std::string bytes;
    for (const uint16_t group : groups) {
        bytes.push_back(static_cast<char>(group >> 8));
        bytes.push_back(static_cast<char>(group & 0xFF));
    }
    return bytes;
}

bool isLabelCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// GeneralName of one host: iPAddress [7] or dNSName [2], both primitive.
std::optional<std::string> generalName(const std::string& host)
{
    if (const auto address = X509Builder::ipAddressBytes(host)) return DER::tlv(0x87, *address);
    if (X509Builder::isValidDNSName(host)) return DER::tlv(0x82, AsciiText::lowercased(host));
    return std::nullopt;
}

const std::string& signatureAlgorithm()
{
    static const std::string algorithm = DER::sequence({DER::oid(OID::ecdsaWithSHA256)});
    return algorithm;
}

}  // namespace

std::string X509Builder::keyIdentifier(std::string_view publicKey)
{
    if (publicKey.empty()) return {};
    return std::string(publicKey.substr(1, 20));
}

std::string X509Builder::randomSerial(const std::function<uint8_t()>& nextByte)
{
    std::string serial;
    for (size_t k = 0; k < serialLength; ++k) serial.push_back(static_cast<char>(nextByte()));
    const auto first = static_cast<uint8_t>(serial[0]) & 0x7F;
    serial[0] = static_cast<char>(first > 1 ? first : 1);
    return serial;
}

std::string X509Builder::subjectPublicKeyInfo(std::string_view publicKey)
{
    return DER::sequence({DER::sequence({DER::oid(OID::ecPublicKey), DER::oid(OID::prime256v1)}),
                          DER::bitString(publicKey)});
}

std::string X509Builder::name(const CertificateName& name)
{
    const auto rdn = [](std::string_view oid, const std::string& value) {
        return DER::set({DER::sequence({DER::oid(oid), DER::utf8String(value)})});
    };
    std::vector<std::string> rdns;
    if (name.organization) rdns.push_back(rdn(OID::organizationName, *name.organization));
    if (name.organizationalUnit) rdns.push_back(rdn(OID::organizationalUnitName, *name.organizationalUnit));
    rdns.push_back(rdn(OID::commonName, name.commonName));
    return DER::sequence(rdns);
}

std::string X509Builder::extension(std::string_view oid, bool critical, std::string_view value)
{
    std::vector<std::string> fields{DER::oid(oid)};
    if (critical) fields.push_back(DER::boolean(true));
    fields.push_back(DER::octetString(value));
    return DER::sequence(fields);
}

bool X509Builder::isValidDNSName(std::string_view text)
{
    if (text.starts_with("*.")) text.remove_prefix(2);
    if (text.empty() || text.size() > 253) return false;
    for (const auto label : split(text, ".")) {
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
        for (const char c : label)
            if (!isLabelCharacter(c)) return false;
    }
    return true;
}

std::optional<std::string> X509Builder::ipAddressBytes(std::string_view text)
{
    if (auto v4 = ipv4Bytes(text)) return v4;
    if (text.find(':') != std::string_view::npos) return ipv6Bytes(text);
    return std::nullopt;
}

Expected<std::string, X509Builder::Failure> X509Builder::tbsCertificate(const CertificateRequest& request)
{
    if (request.publicKey.size() != publicKeyLength || request.publicKey[0] != '\x04') return Unexpected{Failure::badPublicKey()};

    const std::string keyID = DER::octetString(keyIdentifier(request.publicKey));
    std::vector<std::string> extensions;
    if (const auto* leaf = std::get_if<CertificateRequest::Leaf>(&request.kind)) {
        if (leaf->hosts.empty()) return Unexpected{Failure::noHosts()};
        std::vector<std::string> names;
        for (const auto& host : leaf->hosts) {
            auto entry = generalName(host);
            if (!entry) return Unexpected{Failure::badHost(host)};
            names.push_back(std::move(*entry));
        }
        extensions = {
            extension(OID::basicConstraints, true, DER::sequence({})),
            extension(OID::keyUsage, true, std::string("\x03\x02\x07\x80", 4)),  // digitalSignature
            extension(OID::extKeyUsage, false, DER::sequence({DER::oid(OID::serverAuth)})),
            extension(OID::subjectAltName, false, DER::sequence(names)),
            extension(OID::subjectKeyIdentifier, false, keyID),
            extension(OID::authorityKeyIdentifier, false, DER::sequence({DER::tlv(0x80, leaf->issuerKeyID)})),
        };
    } else {
        extensions = {
            // A CA with no intermediate below it.
            extension(OID::basicConstraints, true, DER::sequence({DER::boolean(true), DER::integer(uint64_t{0})})),
            extension(OID::keyUsage, true, std::string("\x03\x02\x01\x06", 4)),  // keyCertSign, cRLSign
            extension(OID::subjectKeyIdentifier, false, keyID),
        };
    }

    return DER::sequence({
        DER::context(0, DER::integer(uint64_t{2})),  // version 3
        DER::integer(std::string_view(request.serial)),
        signatureAlgorithm(),
        name(request.issuer),
        DER::sequence({DER::time(request.notBefore), DER::time(request.notAfter)}),
        name(request.subject),
        subjectPublicKeyInfo(request.publicKey),
        DER::tlv(0xA3, DER::sequence(extensions)),
    });
}

std::string X509Builder::certificate(std::string_view tbs, std::string_view signature)
{
    return DER::sequence({std::string(tbs), signatureAlgorithm(), DER::bitString(signature)});
}

std::string X509Builder::pem(std::string_view der)
{
    const std::string base64 = Base64::encoded(der);
    std::string out = "-----BEGIN CERTIFICATE-----\n";
    for (size_t k = 0; k < base64.size(); k += 64) out += base64.substr(k, 64) + "\n";
    return out + "-----END CERTIFICATE-----\n";
}

}  // namespace zentrol
