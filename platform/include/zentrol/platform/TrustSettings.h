#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zentrol {

// The user's certificate trust: the system's roots plus anchors the user
// added. Statuses are those of KeychainStatus.
class TrustSettings {
public:
    virtual ~TrustSettings() = default;

    // Trusts a root certificate (DER) for TLS servers and for plain X.509
    // evaluation, in the user's domain.
    virtual int32_t trustAsRoot(std::string_view der) = 0;
    // Drops the user's trust in it: success, or itemNotFound when there was none.
    virtual int32_t removeTrust(std::string_view der) = 0;
    // Whether the certificate (DER) evaluates as trusted on its own against
    // the system's roots and the user's anchors.
    virtual bool isTrusted(std::string_view der) = 0;
    // The user's anchors (DER), which TLS clients of this app trust
    // alongside the system's roots.
    virtual std::vector<std::string> anchors() = 0;
};

}  // namespace zentrol
