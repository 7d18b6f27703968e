#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/common/Date.h"
#include "core/traffic/X509Builder.h"

namespace zentrol {

// Lifetimes, names and renewal of the local certificate authority and its
// leaf certificates; everything that does not need the key store.
struct ZentrolCertificatePolicy {
    static constexpr double caLifetime = 63'072'000;    // 730 days
    static constexpr double leafLifetime = 31'536'000;  // 365 days
    static constexpr double backdate = 86'400;          // clocks that run a little behind still accept it
    static constexpr double renewalMargin = 604'800;    // 7 days
    static constexpr size_t hostNameCharacters = 40;

    static constexpr std::string_view organization = "Zentrol";
    static constexpr std::string_view organizationalUnit = "Generated on this Mac. Private key never leaves its Keychain.";

    // "Zentrol Local Debugging CA (Studio, 2024-05-06)", the date in UTC.
    static CertificateName caName(std::string_view hostName, Date date);
    // The names a leaf for this host covers: the host lower-cased. A host
    // with "*" gets none, so the trusted root never signs a wildcard leaf
    // for whatever a client puts in its CONNECT line.
    static std::vector<std::string> leafHosts(std::string_view host);
    // Due when less than seven days are left, or already expired.
    static bool needsRenewal(Date notAfter, Date now);
};

}  // namespace zentrol
