#include <gtest/gtest.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

#include "core/traffic/DER.h"
#include "core/traffic/DecryptionReadiness.h"
#include "core/traffic/X509Builder.h"
#include "core/traffic/ZentrolCertificatePolicy.h"
#include "tests/support/TestSupport.h"
#include "zentrol/platform/ToolRunner.h"
#include "platform/linux/LinuxToolRunner.h"

namespace zentrol {

void PrintTo(const X509Builder::Failure& f, std::ostream* os) { *os << static_cast<int>(f.kind) << " " << f.host; }

namespace {

using namespace std::string_literals;

std::string hex(std::string_view bytes)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : bytes) {
        if (!out.empty()) out.push_back(' ');
        out.push_back(digits[static_cast<unsigned char>(c) >> 4]);
        out.push_back(digits[static_cast<unsigned char>(c) & 0xF]);
    }
    return out;
}

Date utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    return Date::fromTimeIntervalSince1970(static_cast<double>(timegm(&fields)));
}

// A P-256 key pair from OpenSSL, as the engine's key store would hold it.
struct KeyPair {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"),
                                                           EVP_PKEY_free};

    std::string publicKey() const
    {
        std::string point(65, '\0');
        size_t length = 0;
        EVP_PKEY_get_octet_string_param(key.get(), OSSL_PKEY_PARAM_PUB_KEY,
                                        reinterpret_cast<unsigned char*>(point.data()), point.size(), &length);
        point.resize(length);
        return point;
    }

    // ECDSA with SHA-256; the result is a DER ECDSA-Sig-Value.
    std::string sign(std::string_view message) const
    {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
        EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get());
        size_t length = 0;
        const auto* data = reinterpret_cast<const unsigned char*>(message.data());
        EVP_DigestSign(context.get(), nullptr, &length, data, message.size());
        std::string signature(length, '\0');
        EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length, data, message.size());
        signature.resize(length);
        return signature;
    }
};

uint8_t secureRandomByte()
{
    unsigned char byte = 0;
    RAND_bytes(&byte, 1);
    return byte;
}

std::string fakeKey() { return "\x04"s + std::string(64, '\x11'); }

CertificateRequest leafRequest(std::vector<std::string> hosts, std::string publicKey = fakeKey())
{
    const CertificateName root{"Root", "Zentrol", std::nullopt};
    return CertificateRequest{CertificateRequest::Leaf{std::move(hosts), std::string(20, '\x22')},
                              CertificateName{"leaf", "Zentrol", std::nullopt},
                              root,
                              "\x01\x02"s,
                              utc(2024, 1, 1),
                              utc(2025, 1, 1),
                              std::move(publicKey)};
}

Expected<std::string, X509Builder::Failure> build(const CertificateRequest& request)
{
    return X509Builder::tbsCertificate(request);
}

TEST(DER, Lengths)
{
    EXPECT_EQ(hex(DER::length(0)), "00");
    EXPECT_EQ(hex(DER::length(127)), "7F");
    EXPECT_EQ(hex(DER::length(128)), "81 80");
    EXPECT_EQ(hex(DER::length(255)), "81 FF");
    EXPECT_EQ(hex(DER::length(256)), "82 01 00");
    EXPECT_EQ(hex(DER::length(700)), "82 02 BC");
    EXPECT_EQ(hex(DER::length(65536)), "83 01 00 00");
    EXPECT_EQ(hex(DER::sequence({std::string(700, 'x')}).substr(0, 4)), "30 82 02 BC");
}

TEST(DER, Primitives)
{
    EXPECT_EQ(hex(DER::integer(uint64_t{0})), "02 01 00");
    EXPECT_EQ(hex(DER::integer(uint64_t{2})), "02 01 02");
    EXPECT_EQ(hex(DER::integer(uint64_t{256})), "02 02 01 00");
    EXPECT_EQ(hex(DER::integer(std::string_view("\x00\x00\x80", 3))), "02 02 00 80") << "stays positive";
    EXPECT_EQ(hex(DER::integer(std::string_view("\x00\x00", 2))), "02 01 00");
    EXPECT_EQ(hex(DER::null()), "05 00");
    EXPECT_EQ(hex(DER::boolean(true)), "01 01 FF");
    EXPECT_EQ(hex(DER::boolean(false)), "01 01 00");
    EXPECT_EQ(hex(DER::bitString("\xAB")), "03 02 00 AB");
    EXPECT_EQ(hex(DER::utf8String("\u00e9")), "0C 02 C3 A9");
    EXPECT_EQ(hex(DER::printableString("A")), "13 01 41");
    EXPECT_EQ(hex(DER::context(3, "")), "A3 00");
    EXPECT_EQ(hex(DER::set({DER::null(), DER::boolean(true)})), "31 05 05 00 01 01 FF") << "order kept";
}

TEST(DER, ObjectIdentifiers)
{
    const std::pair<std::string_view, const char*> table[] = {
        {OID::commonName, "06 03 55 04 03"},
        {OID::organizationName, "06 03 55 04 0A"},
        {OID::organizationalUnitName, "06 03 55 04 0B"},
        {OID::ecPublicKey, "06 07 2A 86 48 CE 3D 02 01"},
        {OID::prime256v1, "06 08 2A 86 48 CE 3D 03 01 07"},
        {OID::ecdsaWithSHA256, "06 08 2A 86 48 CE 3D 04 03 02"},
        {OID::basicConstraints, "06 03 55 1D 13"},
        {OID::keyUsage, "06 03 55 1D 0F"},
        {OID::extKeyUsage, "06 03 55 1D 25"},
        {OID::subjectAltName, "06 03 55 1D 11"},
        {OID::subjectKeyIdentifier, "06 03 55 1D 0E"},
        {OID::authorityKeyIdentifier, "06 03 55 1D 23"},
        {OID::serverAuth, "06 08 2B 06 01 05 05 07 03 01"},
    };
    for (const auto& [dotted, encoded] : table) EXPECT_EQ(hex(DER::oid(dotted)), encoded) << dotted;
}

TEST(DER, TimesSwitchFormAt2050)
{
    EXPECT_EQ(DER::time(utc(2049, 12, 31, 23, 59, 59)), "\x17\x0D" "491231235959Z");
    EXPECT_EQ(DER::time(utc(2050, 1, 1)), "\x18\x0F" "20500101000000Z");
    EXPECT_EQ(DER::time(utc(2024, 5, 6, 7, 8, 9).addingTimeInterval(0.75)), "\x17\x0D" "240506070809Z")
        << "fractions dropped";
    EXPECT_EQ(DER::time(utc(2001, 2, 3)), "\x17\x0D" "010203000000Z");
    // Two digits would read 1949 as 2049: UTCTime starts at 1950.
    EXPECT_EQ(DER::time(utc(1950, 1, 1)), "\x17\x0D" "500101000000Z");
    EXPECT_EQ(DER::time(utc(1949, 12, 31, 23, 59, 59)), "\x18\x0F" "19491231235959Z");
}

TEST(X509Builder, NamesAndKeys)
{
    EXPECT_EQ(hex(X509Builder::name({"a", std::nullopt, std::nullopt})), "30 0C 31 0A 30 08 06 03 55 04 03 0C 01 61");
    CertificateName full;
    full.organizationalUnit = "u";
    full.commonName = "c";
    full.organization = "o";
    const std::string bytes = X509Builder::name(full);
    EXPECT_LT(bytes.find("\x55\x04\x0A"), bytes.find("\x55\x04\x0B"));
    EXPECT_LT(bytes.find("\x55\x04\x0B"), bytes.find("\x55\x04\x03"));
    EXPECT_NE(X509Builder::name({"c", "", std::nullopt}).find("\x0C\x00"s), std::string::npos) << "empty but present";

    const std::string info = X509Builder::subjectPublicKeyInfo(fakeKey());
    EXPECT_EQ(info.size(), 91u);
    EXPECT_EQ(hex(info.substr(0, 4)), "30 59 30 13");
    EXPECT_EQ(X509Builder::keyIdentifier(fakeKey()), std::string(20, '\x11'));

    EXPECT_EQ(hex(X509Builder::extension(OID::keyUsage, false, "\x05\x00"s)), "30 09 06 03 55 1D 0F 04 02 05 00");
    EXPECT_EQ(hex(X509Builder::extension(OID::keyUsage, true, "\x05\x00"s)),
              "30 0C 06 03 55 1D 0F 01 01 FF 04 02 05 00");
}

TEST(X509Builder, RandomSerial)
{
    const auto drawing = [](std::vector<uint8_t> bytes) {
        return [bytes, next = size_t{0}]() mutable { return bytes[next++ % bytes.size()]; };
    };
    EXPECT_EQ(static_cast<uint8_t>(X509Builder::randomSerial(drawing({0x80, 5}))[0]), 0x01);
    EXPECT_EQ(static_cast<uint8_t>(X509Builder::randomSerial(drawing({0xFF}))[0]), 0x7F);
    EXPECT_EQ(static_cast<uint8_t>(X509Builder::randomSerial(drawing({0x00}))[0]), 0x01);
    const std::string serial = X509Builder::randomSerial(drawing({0x12, 0x34}));
    EXPECT_EQ(serial.size(), 16u);
    EXPECT_EQ(hex(DER::integer(std::string_view(serial)).substr(0, 3)), "02 10 12");
}

TEST(X509Builder, Addresses)
{
    const auto bytes = [](std::string_view text) { return X509Builder::ipAddressBytes(text).value_or("none"); };
    EXPECT_EQ(hex(bytes("127.0.0.1")), "7F 00 00 01");
    EXPECT_EQ(bytes("::1"), std::string(15, '\0') + "\x01");
    EXPECT_EQ(bytes("::"), std::string(16, '\0'));
    EXPECT_EQ(hex(bytes("1:2:3:4:5:6:7:8")), "00 01 00 02 00 03 00 04 00 05 00 06 00 07 00 08");
    EXPECT_EQ(hex(bytes("1::2:3:4:5:6:7:8")), "00 01 00 02 00 03 00 04 00 05 00 06 00 07 00 08");
    EXPECT_EQ(hex(bytes("fe80::A")), "FE 80 00 00 00 00 00 00 00 00 00 00 00 00 00 0A");
    for (const char* bad : {"256.1.1.1", "1.2.3", "1.2.3.4.5", "1..3.4", "fe80::1%en0", "::ffff:1.2.3.4", "1::2::3",
                            "1:2:3:4:5:6:7", "1:2:3:4:5:6:7:8:9", "12345::", ":1::", "", "a.test", "+1.2.3.4"})
        EXPECT_EQ(bytes(bad), "none") << bad;
}

TEST(X509Builder, HostEntries)
{
    struct Case {
        const char* host;
        std::string entry;  // empty: badHost
    };
    const Case cases[] = {
        {"127.0.0.1", "\x87\x04\x7F\x00\x00\x01"s},
        {"LocalHost", "\x82\x09localhost"s},
        {"*.Dev.Test", "\x82\x0A*.dev.test"s},
        {"a_b.test", "\x82\x08" "a_b.test"s},
        {"256.1.1.1", "\x82\x09" "256.1.1.1"s},
        {"a..b", ""},
        {"-a.test", ""},
        {"a-.test", ""},
        {"a.test.", ""},
        {"bad host", ""},
        {"fe80::1%en0", ""},
        {"*", ""},
        {"*.", ""},
        {"a.*.test", ""},
    };
    for (const auto& c : cases) {
        const auto result = build(leafRequest({c.host}));
        if (c.entry.empty()) {
            EXPECT_EQ(result.error(), X509Builder::Failure::badHost(c.host)) << c.host;
        } else {
            ASSERT_TRUE(result) << c.host;
            EXPECT_NE(result->find(c.entry), std::string::npos) << c.host;
        }
    }
    EXPECT_TRUE(X509Builder::isValidDNSName(std::string(63, 'a') + "." + std::string(63, 'b')));
    EXPECT_FALSE(X509Builder::isValidDNSName(std::string(64, 'a')));
    std::string long253;
    while (long253.size() < 253) long253 += long253.empty() ? "a" : ".a";
    EXPECT_TRUE(X509Builder::isValidDNSName(long253));
    EXPECT_FALSE(X509Builder::isValidDNSName(long253 + "a"));

    const auto both = *build(leafRequest({"a.test", "10.0.0.1"}));
    EXPECT_NE(both.find("\x82\x06" "a.test" "\x87\x04\x0A\x00\x00\x01"s), std::string::npos) << "in host order";
}

TEST(X509Builder, RequestsItRefuses)
{
    EXPECT_EQ(build(leafRequest({"a.test"}, "\x04"s + std::string(63, '\x11'))).error(),
              X509Builder::Failure::badPublicKey());
    EXPECT_EQ(build(leafRequest({"a.test"}, "\x02"s + std::string(64, '\x11'))).error(),
              X509Builder::Failure::badPublicKey());
    EXPECT_EQ(build(leafRequest({}, "bad")).error(), X509Builder::Failure::badPublicKey())
        << "the key is checked first";
    CertificateRequest root = leafRequest({});
    root.kind = CertificateRequest::RootCA{};
    root.publicKey = "\x02"s + std::string(64, '\x11');
    EXPECT_EQ(build(root).error(), X509Builder::Failure::badPublicKey());
    EXPECT_EQ(build(leafRequest({})).error(), X509Builder::Failure::noHosts());
    EXPECT_EQ(build(leafRequest({"ok.test", "bad host", "also bad"})).error(),
              X509Builder::Failure::badHost("bad host"));
}

TEST(X509Builder, FixedParts)
{
    const std::string tbs = *build(leafRequest({"a.test"}));
    EXPECT_NE(tbs.find("\xA0\x03\x02\x01\x02"s), std::string::npos) << "version 3";
    EXPECT_NE(tbs.find("\x30\x0A\x06\x08\x2A\x86\x48\xCE\x3D\x04\x03\x02"s), std::string::npos);
    EXPECT_NE(tbs.find("\x04\x04\x03\x02\x07\x80"s), std::string::npos) << "digitalSignature";
    EXPECT_NE(tbs.find("\x30\x0A\x06\x08\x2B\x06\x01\x05\x05\x07\x03\x01"s), std::string::npos) << "serverAuth";
    EXPECT_NE(tbs.find("\x30\x16\x80\x14"s + std::string(20, '\x22')), std::string::npos) << "authority key id";

    CertificateRequest root = leafRequest({});
    root.kind = CertificateRequest::RootCA{};
    const std::string rootTBS = *build(root);
    EXPECT_NE(rootTBS.find("\x30\x06\x01\x01\xFF\x02\x01\x00"s), std::string::npos) << "CA, path length 0";
    EXPECT_NE(rootTBS.find("\x03\x02\x01\x06"s), std::string::npos) << "keyCertSign, cRLSign";
    EXPECT_EQ(rootTBS.find("\x55\x1D\x11"s), std::string::npos) << "no subject alternative name";
    EXPECT_EQ(rootTBS.find("\x55\x1D\x23"s), std::string::npos) << "no authority key id";

    const std::string certificate = X509Builder::certificate(tbs, "SIG");
    EXPECT_EQ(certificate.substr(certificate.size() - 6), "\x03\x04\x00SIG"s);
}

TEST(X509Builder, PEM)
{
    const std::string pem = X509Builder::pem(std::string(48, '\0'));
    EXPECT_EQ(pem, "-----BEGIN CERTIFICATE-----\n" + std::string(64, 'A') + "\n-----END CERTIFICATE-----\n");
    EXPECT_EQ(X509Builder::pem("\xFF\xFE"), "-----BEGIN CERTIFICATE-----\n//4=\n-----END CERTIFICATE-----\n");
    const std::string lines = X509Builder::pem(std::string(49, '\0'));
    EXPECT_NE(lines.find(std::string(64, 'A') + "\nAA==\n"), std::string::npos);
}

// The whole road: OpenSSL makes the keys and signs, we build the bytes, and
// OpenSSL's own verifier accepts the chain.
TEST(X509Builder, OpenSSLVerifiesRootAndLeaf)
{
    const KeyPair rootKey, leafKey;
    ASSERT_TRUE(rootKey.key && leafKey.key);
    const Date now = utc(2026, 3, 1);
    const CertificateName rootName = ZentrolCertificatePolicy::caName("Studio", now);

    CertificateRequest root{CertificateRequest::RootCA{},
                            rootName,
                            rootName,
                            X509Builder::randomSerial(secureRandomByte),
                            Date::fromTimeIntervalSince1970(std::time(nullptr)) + -ZentrolCertificatePolicy::backdate,
                            Date::fromTimeIntervalSince1970(std::time(nullptr)) + ZentrolCertificatePolicy::caLifetime,
                            rootKey.publicKey()};
    const std::string rootTBS = *X509Builder::tbsCertificate(root);
    const std::string rootDER = X509Builder::certificate(rootTBS, rootKey.sign(rootTBS));

    CertificateRequest leaf = root;
    leaf.kind = CertificateRequest::Leaf{{"a.test", "10.0.0.1"}, X509Builder::keyIdentifier(rootKey.publicKey())};
    leaf.subject = CertificateName{"a.test", "Zentrol", std::nullopt};
    leaf.serial = X509Builder::randomSerial(secureRandomByte);
    leaf.notAfter = Date::fromTimeIntervalSince1970(std::time(nullptr)) + ZentrolCertificatePolicy::leafLifetime;
    leaf.publicKey = leafKey.publicKey();
    const std::string leafTBS = *X509Builder::tbsCertificate(leaf);
    const std::string leafDER = X509Builder::certificate(leafTBS, rootKey.sign(leafTBS));

    test::TempDir dir;
    test::writeFile(dir.file("root.pem"), X509Builder::pem(rootDER));
    test::writeFile(dir.file("leaf.pem"), X509Builder::pem(leafDER));

    const auto openssl = [&](std::vector<std::string> arguments) {
        return LinuxToolRunner::shared().run(ToolRequest{"openssl", std::move(arguments)});
    };
    const ToolResult verified = openssl({"verify", "-purpose", "sslserver", "-CAfile", dir.file("root.pem"), dir.file("leaf.pem")});
    EXPECT_TRUE(verified.succeeded()) << verified.standardOutput << verified.standardError;
    EXPECT_EQ(verified.standardOutput, dir.file("leaf.pem") + ": OK\n");

    const ToolResult names = openssl({"x509", "-in", dir.file("leaf.pem"), "-noout", "-ext", "subjectAltName"});
    EXPECT_NE(names.standardOutput.find("DNS:a.test, IP Address:10.0.0.1"), std::string::npos) << names.standardOutput;

    const ToolResult subject = openssl({"x509", "-in", dir.file("root.pem"), "-noout", "-subject", "-nameopt", "RFC2253"});
    EXPECT_EQ(subject.standardOutput,
              "subject=CN=Zentrol Local Debugging CA (Studio\\, 2026-03-01),OU=Generated on this Mac. Private key never "
              "leaves its Keychain.,O=Zentrol\n");
}

TEST(ZentrolCertificatePolicy, RootName)
{
    const CertificateName name = ZentrolCertificatePolicy::caName("Studio", utc(2024, 5, 6, 12));
    EXPECT_EQ(name.commonName, "Zentrol Local Debugging CA (Studio, 2024-05-06)");
    EXPECT_EQ(name.organization, "Zentrol");
    EXPECT_EQ(name.organizationalUnit, "Generated on this Mac. Private key never leaves its Keychain.");
    EXPECT_EQ(ZentrolCertificatePolicy::caName("", utc(2024, 5, 6)).commonName,
              "Zentrol Local Debugging CA (this Mac, 2024-05-06)");
    EXPECT_EQ(ZentrolCertificatePolicy::caName(std::string(50, 'm'), utc(2024, 5, 6)).commonName,
              "Zentrol Local Debugging CA (" + std::string(40, 'm') + ", 2024-05-06)");
    // 01:00 on 7 May two hours ahead of UTC is still 6 May in UTC.
    EXPECT_EQ(ZentrolCertificatePolicy::caName("x", utc(2024, 5, 6, 23)).commonName,
              "Zentrol Local Debugging CA (x, 2024-05-06)");
}

TEST(ZentrolCertificatePolicy, LeafHostsRefuseWildcards)
{
    EXPECT_EQ(ZentrolCertificatePolicy::leafHosts("API.Dev.Test"), (std::vector<std::string>{"api.dev.test"}));
    for (const char* host : {"*.bank.test", "*", "a*.test", "a.*"}) {
        EXPECT_TRUE(ZentrolCertificatePolicy::leafHosts(host).empty()) << host;
        // What the engine would then ask for is refused, so the trusted
        // root never signs a certificate valid for a whole domain.
        EXPECT_EQ(build(leafRequest(ZentrolCertificatePolicy::leafHosts(host))).error(),
                  X509Builder::Failure::noHosts());
    }
}

TEST(ZentrolCertificatePolicy, Renewal)
{
    const Date now = utc(2025, 1, 1);
    EXPECT_FALSE(ZentrolCertificatePolicy::needsRenewal(now + 8 * 86400.0, now));
    EXPECT_FALSE(ZentrolCertificatePolicy::needsRenewal(now + 604800.0, now));
    EXPECT_TRUE(ZentrolCertificatePolicy::needsRenewal(now + 604799.0, now));
    EXPECT_TRUE(ZentrolCertificatePolicy::needsRenewal(now + -1.0, now));
    EXPECT_EQ(ZentrolCertificatePolicy::caLifetime, 730 * 86400.0);
    EXPECT_EQ(ZentrolCertificatePolicy::leafLifetime, 365 * 86400.0);
}

TEST(DecryptionReadiness, Sentences)
{
    EXPECT_FALSE(isReady(DecryptionReadiness::noCertificate));
    EXPECT_FALSE(isReady(DecryptionReadiness::notTrusted));
    EXPECT_TRUE(isReady(DecryptionReadiness::ready));
    EXPECT_EQ(message(DecryptionReadiness::noCertificate), "No Zentrol certificate yet. HTTPS is tunnelled untouched.");
    EXPECT_EQ(message(DecryptionReadiness::notTrusted),
              "Certificate created but not trusted yet. HTTPS is tunnelled untouched until you trust it.");
    EXPECT_EQ(message(DecryptionReadiness::ready),
              "Only domains on the SSL Proxying list are decrypted. Everything else is tunnelled untouched.");
}

}  // namespace
}  // namespace zentrol
