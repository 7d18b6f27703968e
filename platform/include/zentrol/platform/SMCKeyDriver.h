#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "zentrol/platform/SMCDriver.h"

namespace zentrol {

// An SMC driver that answers the parameter-block commands from a table of
// keys whose values its owner supplies as numbers; the table encodes and
// decodes them in each key's data type. "#KEY" (the key count) comes first.
class SMCKeyDriver : public SMCDriver {
public:
    using Reader = std::function<std::optional<double>()>;  // nothing: the SMC reports an error
    using Writer = std::function<bool(double)>;             // false: the SMC reports an error

    SMCKeyDriver();
    int32_t call(const SMCParamBlock& input, SMCParamBlock& output) override;

    size_t keyCount() const { return keys_.size(); }
    std::optional<std::string> type(std::string_view name) const;
    // The value a read would give, without a driver call.
    std::optional<double> peek(std::string_view name) const;

    // Bytes of a value in any type the SMC reports, or nothing when it does not fit.
    static std::optional<std::vector<uint8_t>> encode(double value, std::string_view type);
    static uint32_t size(std::string_view type);

protected:
    // A key without a writer is read-only.
    void addKey(std::string_view name, std::string_view type, Reader read, Writer write = {});

private:
    struct Key {
        uint32_t code = 0;
        std::string type;
        uint32_t size = 0;
        Reader read;
        Writer write;
    };
    const Key* find(uint32_t code) const;
    SMCResult readKey(const Key& key, const SMCParamBlock& input, SMCParamBlock& output) const;
    SMCResult writeKey(const Key& key, const SMCParamBlock& input) const;

    std::vector<Key> keys_;
    std::unordered_map<uint32_t, size_t> index_;
};

}  // namespace zentrol
