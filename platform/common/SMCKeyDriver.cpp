#include "zentrol/platform/SMCKeyDriver.h"

#include <cmath>

#include "core/common/Numeric.h"
#include "core/system/FourCC.h"
#include "core/system/SMCValue.h"

namespace zentrol {

namespace {

struct SignedFixed {
    std::string_view type;
    double scale;  // raw = value × scale
    double min, max;
    size_t bytes;
};

constexpr SignedFixed signedFixed[] = {
    {"si8 ", 1, -128, 127, 1},       {"si16", 1, -32768, 32767, 2},
    {"sp78", 256, -32768, 32767, 2}, {"sp87", 128, -32768, 32767, 2}, {"sp96", 64, -32768, 32767, 2},
    {"sp5a", 1024, -32768, 32767, 2}, {"fp88", 256, 0, 65535, 2},
};

}  // namespace

SMCKeyDriver::SMCKeyDriver()
{
    addKey("#KEY", "ui32", [this] { return static_cast<double>(keys_.size()); });
}

uint32_t SMCKeyDriver::size(std::string_view type)
{
    if (type == "ui8 " || type == "si8 ") return 1;
    if (type == "ui32" || type == "flt ") return 4;
    return 2;
}

std::optional<std::vector<uint8_t>> SMCKeyDriver::encode(double value, std::string_view type)
{
    if (auto bytes = SMCValue::encode(value, type)) return bytes;
    if (!std::isfinite(value)) return std::nullopt;
    for (const SignedFixed& f : signedFixed) {
        if (type != f.type) continue;
        const double raw = Numeric::nearest(value * f.scale);
        if (raw < f.min || raw > f.max) return std::nullopt;
        const auto bits = static_cast<uint16_t>(Numeric::saturatingInt32(raw));
        if (f.bytes == 1) return std::vector<uint8_t>{static_cast<uint8_t>(bits)};
        return std::vector<uint8_t>{static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits)};
    }
    return std::nullopt;
}

void SMCKeyDriver::addKey(std::string_view name, std::string_view type, Reader read, Writer write)
{
    const auto code = FourCC::code(name);
    if (!code || index_.contains(*code)) return;
    index_[*code] = keys_.size();
    keys_.push_back({*code, std::string(type), size(type), std::move(read), std::move(write)});
}

const SMCKeyDriver::Key* SMCKeyDriver::find(uint32_t code) const
{
    const auto found = index_.find(code);
    return found == index_.end() ? nullptr : &keys_[found->second];
}

std::optional<std::string> SMCKeyDriver::type(std::string_view name) const
{
    const auto code = FourCC::code(name);
    const Key* key = code ? find(*code) : nullptr;
    if (!key) return std::nullopt;
    return key->type;
}

std::optional<double> SMCKeyDriver::peek(std::string_view name) const
{
    const auto code = FourCC::code(name);
    const Key* key = code ? find(*code) : nullptr;
    return key && key->read ? key->read() : std::nullopt;
}

SMCResult SMCKeyDriver::readKey(const Key& key, const SMCParamBlock& input, SMCParamBlock& output) const
{
    if (!key.read) return SMCResult::notReadable;
    if (input.keyInfo.dataSize != key.size) return SMCResult::keySizeMismatch;
    const auto value = key.read();
    const auto bytes = value ? encode(*value, key.type) : std::nullopt;
    if (!bytes || bytes->size() != key.size) return SMCResult::error;
    std::copy(bytes->begin(), bytes->end(), output.bytes.begin());
    return SMCResult::success;
}

SMCResult SMCKeyDriver::writeKey(const Key& key, const SMCParamBlock& input) const
{
    if (!key.write) return SMCResult::notWritable;
    if (input.keyInfo.dataSize != key.size) return SMCResult::keySizeMismatch;
    const auto value = SMCValue::decode(key.type, std::span(input.bytes).first(key.size));
    return value && key.write(*value) ? SMCResult::success : SMCResult::error;
}

int32_t SMCKeyDriver::call(const SMCParamBlock& input, SMCParamBlock& output)
{
    output = SMCParamBlock{};
    output.key = input.key;
    output.command = input.command;
    SMCResult result = SMCResult::badCommand;
    switch (static_cast<SMCCommand>(input.command)) {
    case SMCCommand::readIndex:
        if (input.data32 < keys_.size()) {
            output.key = keys_[input.data32].code;
            result = SMCResult::success;
        } else {
            result = SMCResult::keyIndexRange;
        }
        break;
    case SMCCommand::readKeyInfo:
        if (const Key* key = find(input.key)) {
            output.keyInfo.dataSize = key->size;
            output.keyInfo.dataType = FourCC::code(key->type).value_or(0);
            output.keyInfo.dataAttributes = (key->read ? SMCKeyAttributes::readable : 0) |
                                            (key->write ? SMCKeyAttributes::writable : 0);
            result = SMCResult::success;
        } else {
            result = SMCResult::keyNotFound;
        }
        break;
    case SMCCommand::readBytes: {
        const Key* key = find(input.key);
        result = key ? readKey(*key, input, output) : SMCResult::keyNotFound;
        break;
    }
    case SMCCommand::writeBytes: {
        const Key* key = find(input.key);
        result = key ? writeKey(*key, input) : SMCResult::keyNotFound;
        break;
    }
    }
    output.result = static_cast<uint8_t>(result);
    return kernelSuccess;
}

}  // namespace zentrol
