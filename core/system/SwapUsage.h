#pragma once

#include <cstdint>
#include <string>

namespace zentrol {

// One reading of swap: allocated and used bytes.
struct SwapUsage {
    uint64_t totalBytes = 0;
    uint64_t usedBytes = 0;  // never above totalBytes while totalBytes is above 0
    bool isEncrypted = false;

    SwapUsage() = default;
    SwapUsage(uint64_t total, uint64_t used, bool encrypted)
        : totalBytes(total), usedBytes(total > 0 && used > total ? total : used), isEncrypted(encrypted)
    {
    }

    bool isInUse() const { return usedBytes != 0; }
    double usedFraction() const;
    // "None", or "<used> of <total>" in the user's number style.
    std::string text() const;

    friend bool operator==(const SwapUsage&, const SwapUsage&) = default;
};

}  // namespace zentrol
