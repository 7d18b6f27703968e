#include "services/SMCClient.h"

#include "core/system/FourCC.h"
#include "core/system/SMCFanKeys.h"
#include "core/system/SMCValue.h"

namespace zentrol {

std::optional<SMCParamBlock> SMCClient::call(const SMCParamBlock& input)
{
    SMCParamBlock output;
    if (driver_.call(input, output) != SMCDriver::kernelSuccess || output.result != 0) return std::nullopt;
    return output;
}

std::optional<SMCClient::KeyInfo> SMCClient::keyInfo(std::string_view key)
{
    const auto code = FourCC::code(key);
    if (!code || missing_.contains(*code)) return std::nullopt;
    if (const auto cached = info_.find(*code); cached != info_.end())
        return KeyInfo{*code, cached->second.first, cached->second.second};
    const auto out = call(SMCParamBlock::keyInfoRequest(*code));
    if (!out || out->keyInfo.dataSize < 1 || out->keyInfo.dataSize > 32) {
        missing_.insert(*code);
        return std::nullopt;
    }
    KeyInfo info{*code, out->keyInfo.dataSize, FourCC::string(out->keyInfo.dataType)};
    info_[*code] = {info.size, info.type};
    return info;
}

std::optional<double> SMCClient::read(std::string_view key)
{
    const auto info = keyInfo(key);
    if (!info) return std::nullopt;
    const auto out = call(SMCParamBlock::readRequest(info->code, info->size));
    if (!out) return std::nullopt;
    return SMCValue::decode(info->type, std::span(out->bytes).first(info->size));
}

bool SMCClient::write(std::string_view key, double value)
{
    if (!isWritable(key)) return false;
    const auto info = keyInfo(key);
    if (!info) return false;
    const auto bytes = SMCValue::encode(value, info->type);
    if (!bytes || bytes->size() != info->size) return false;
    return call(SMCParamBlock::writeRequest(info->code, *bytes)).has_value();
}

bool SMCClient::isWritable(std::string_view key)
{
    if (key == SMCFanKeys::forceBitsKey || key == SMCFanKeys::unlockKey) return true;
    for (int64_t fan = 0; fan < SMCFanKeys::maxFans; ++fan)
        if (key == SMCFanKeys::modeKeyUpper(fan) || key == SMCFanKeys::modeKey(fan) || key == SMCFanKeys::targetKey(fan))
            return true;
    return false;
}

}  // namespace zentrol
