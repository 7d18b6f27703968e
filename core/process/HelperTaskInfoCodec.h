#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/process/HelperTaskInfo.h"

namespace zentrol {

// The helper's task-counter reply: "ZNT1", a 32-bit count N, then N records of
// 65 bytes, all little-endian, nothing after.
struct HelperTaskInfoCodec {
    static constexpr std::array<uint8_t, 4> magic{'Z', 'N', 'T', '1'};
    static constexpr size_t headerSize = 8;
    static constexpr size_t recordSize = 65;
    static constexpr size_t maxCount = HelperTaskInfo::maxCount;

    // Tasks past the first 8192 are dropped; thread counts are clamped to 32 bits.
    static std::vector<uint8_t> encode(const std::vector<HelperTaskInfo>& tasks);
    // Nothing for anything but a whole, exact reply.
    static std::optional<std::vector<HelperTaskInfo>> decode(std::span<const uint8_t> bytes);
};

}  // namespace zentrol
