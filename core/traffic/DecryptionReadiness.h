#pragma once

#include <string_view>

namespace zentrol {

// How far HTTPS decryption is prepared.
enum class DecryptionReadiness {
    noCertificate,  // no root certificate yet
    notTrusted,     // the root exists, the user has not trusted it
    ready,          // trusted: hosts on the SSL Proxying list are decrypted
};

constexpr bool isReady(DecryptionReadiness readiness) { return readiness == DecryptionReadiness::ready; }

constexpr std::string_view message(DecryptionReadiness readiness)
{
    switch (readiness) {
    case DecryptionReadiness::noCertificate: return "No Zentrol certificate yet. HTTPS is tunnelled untouched.";
    case DecryptionReadiness::notTrusted:
        return "Certificate created but not trusted yet. HTTPS is tunnelled untouched until you trust it.";
    case DecryptionReadiness::ready:
        return "Only domains on the SSL Proxying list are decrypted. Everything else is tunnelled untouched.";
    }
    return "";
}

}  // namespace zentrol
