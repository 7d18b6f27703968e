#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

#include "zentrol/platform/SMCDriver.h"

namespace zentrol {

// Typed access to SMC keys over a driver: caches each key's size and type,
// remembers keys the SMC does not have, and writes only the fan keys.
class SMCClient {
public:
    struct KeyInfo {
        uint32_t code = 0;
        uint32_t size = 0;
        std::string type;
    };

    explicit SMCClient(SMCDriver& driver) : driver_(driver) {}

    // Nothing when the kernel or the SMC refuses the call.
    std::optional<SMCParamBlock> call(const SMCParamBlock& input);
    // A key the SMC does not describe (or reports as 0 or over 32 bytes) is
    // never asked about again.
    std::optional<KeyInfo> keyInfo(std::string_view key);
    std::optional<double> read(std::string_view key);
    bool write(std::string_view key, double value);

    // "FS! ", "Ftst" and the mode and target keys of fans 0…3; nothing else.
    static bool isWritable(std::string_view key);

private:
    SMCDriver& driver_;
    std::unordered_map<uint32_t, std::pair<uint32_t, std::string>> info_;
    std::set<uint32_t> missing_;
};

}  // namespace zentrol
