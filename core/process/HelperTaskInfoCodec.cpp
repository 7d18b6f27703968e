#include "core/process/HelperTaskInfoCodec.h"

#include <algorithm>

namespace zentrol {

namespace {

constexpr uint8_t usagePresent = 0x01;

void put(std::vector<uint8_t>& out, uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint64_t get(std::span<const uint8_t> bytes, size_t offset, int count)
{
    uint64_t v = 0;
    for (int i = count - 1; i >= 0; --i) v = (v << 8) | bytes[offset + static_cast<size_t>(i)];
    return v;
}

}  // namespace

std::vector<uint8_t> HelperTaskInfoCodec::encode(const std::vector<HelperTaskInfo>& tasks)
{
    const size_t n = std::min(tasks.size(), maxCount);
    std::vector<uint8_t> out;
    out.reserve(headerSize + recordSize * n);
    out.insert(out.end(), magic.begin(), magic.end());
    put(out, n, 4);
    for (size_t i = 0; i < n; ++i) {
        const HelperTaskInfo& t = tasks[i];
        const ProcessIOCounters io = t.io.value_or(ProcessIOCounters{});
        put(out, static_cast<uint32_t>(t.pid), 4);
        put(out, t.cpuTimeNs, 8);
        put(out, t.residentBytes, 8);
        put(out, static_cast<uint64_t>(std::clamp<int64_t>(t.threads, 0, UINT32_MAX)), 4);
        out.push_back(t.footprintBytes ? usagePresent : 0);
        put(out, t.footprintBytes.value_or(0), 8);
        put(out, io.diskBytesRead, 8);
        put(out, io.diskBytesWritten, 8);
        put(out, io.idleWakeups, 8);
        put(out, io.interruptWakeups, 8);
    }
    return out;
}

std::optional<std::vector<HelperTaskInfo>> HelperTaskInfoCodec::decode(std::span<const uint8_t> bytes)
{
    if (bytes.size() < headerSize || !std::equal(magic.begin(), magic.end(), bytes.begin())) return std::nullopt;
    const uint64_t n = get(bytes, 4, 4);
    if (n > maxCount || bytes.size() != headerSize + recordSize * n) return std::nullopt;
    std::vector<HelperTaskInfo> tasks;
    tasks.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const size_t r = headerSize + recordSize * i;
        HelperTaskInfo t;
        t.pid = static_cast<int32_t>(static_cast<uint32_t>(get(bytes, r, 4)));
        t.cpuTimeNs = get(bytes, r + 4, 8);
        t.residentBytes = get(bytes, r + 12, 8);
        t.threads = static_cast<int64_t>(get(bytes, r + 20, 4));
        if (bytes[r + 24] & usagePresent) {
            t.footprintBytes = get(bytes, r + 25, 8);
            t.io = ProcessIOCounters{get(bytes, r + 33, 8), get(bytes, r + 41, 8), get(bytes, r + 49, 8),
                                     get(bytes, r + 57, 8)};
        }
        tasks.push_back(t);
    }
    return tasks;
}

}  // namespace zentrol
