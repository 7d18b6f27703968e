#include "zentrol/platform/SMCDriver.h"

#include <algorithm>

namespace zentrol {

SMCParamBlock SMCParamBlock::keyInfoRequest(uint32_t code)
{
    SMCParamBlock b;
    b.key = code;
    b.command = static_cast<uint8_t>(SMCCommand::readKeyInfo);
    return b;
}

SMCParamBlock SMCParamBlock::readRequest(uint32_t code, uint32_t size)
{
    SMCParamBlock b;
    b.key = code;
    b.keyInfo.dataSize = size;
    b.command = static_cast<uint8_t>(SMCCommand::readBytes);
    return b;
}

SMCParamBlock SMCParamBlock::writeRequest(uint32_t code, std::span<const uint8_t> data)
{
    SMCParamBlock b;
    b.key = code;
    const size_t n = std::min(data.size(), b.bytes.size());
    b.keyInfo.dataSize = static_cast<uint32_t>(n);
    b.command = static_cast<uint8_t>(SMCCommand::writeBytes);
    std::copy_n(data.begin(), n, b.bytes.begin());
    return b;
}

SMCParamBlock SMCParamBlock::indexRequest(uint32_t index)
{
    SMCParamBlock b;
    b.data32 = index;
    b.command = static_cast<uint8_t>(SMCCommand::readIndex);
    return b;
}

}  // namespace zentrol
