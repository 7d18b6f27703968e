#pragma once

#include <mutex>
#include <string>

#include "zentrol/platform/TrustSettings.h"

namespace zentrol {

// Trust kept as anchors of our own (DER files in a 0700 folder), evaluated
// with X509_verify_cert against the system's roots and them.
class AnchorTrustSettings final : public TrustSettings {
public:
    explicit AnchorTrustSettings(std::string folder);
    // "$XDG_DATA_HOME/Zentrol/Keychain/Trust".
    static std::string defaultFolder();

    int32_t trustAsRoot(std::string_view der) override;
    int32_t removeTrust(std::string_view der) override;
    bool isTrusted(std::string_view der) override;
    std::vector<std::string> anchors() override;

private:
    std::string fileFor(std::string_view der) const;

    std::string folder_;
    std::mutex mutex_;
};

}  // namespace zentrol
