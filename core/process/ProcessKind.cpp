#include "core/process/ProcessKind.h"

#include <algorithm>
#include <cstdint>

namespace zentrol {
namespace {

uint32_t readBig(std::string_view b, size_t at)
{
    if (at + 4 > b.size()) return 0;
    const auto u = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(b[at + i])); };
    return u(0) << 24 | u(1) << 16 | u(2) << 8 | u(3);
}

uint32_t readLittle(std::string_view b, size_t at)
{
    if (at + 4 > b.size()) return 0;
    const auto u = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(b[at + i])); };
    return u(3) << 24 | u(2) << 16 | u(1) << 8 | u(0);
}

MachOArch fromCPUType(uint32_t type)
{
    if (type == 0x0100000C) return MachOArch::arm64;
    if (type == 0x01000007) return MachOArch::x86_64;
    return MachOArch::other;
}

std::vector<MachOArch> elfArchitectures(std::string_view b)
{
    constexpr size_t machineOffset = 18;
    if (b.size() < machineOffset + 2) return {};
    const auto byte = [&](size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(b[i])); };
    const bool bigEndian = byte(5) == 2;
    const unsigned machine = bigEndian ? byte(machineOffset) << 8 | byte(machineOffset + 1)
                                       : byte(machineOffset + 1) << 8 | byte(machineOffset);
    if (machine == 62) return {MachOArch::x86_64};
    if (machine == 183) return {MachOArch::arm64};
    return {MachOArch::other};
}

}  // namespace

ProcessKind ProcessKind::make(bool translated, bool appleSilicon, const std::vector<MachOArch>& architectures)
{
    const auto has = [&](MachOArch a) {
        return std::find(architectures.begin(), architectures.end(), a) != architectures.end();
    };
    return {translated || !appleSilicon, translated && appleSilicon, has(MachOArch::arm64) && has(MachOArch::x86_64)};
}

std::vector<MachOArch> MachOHeader::architectures(std::string_view bytes)
{
    if (bytes.size() < 8) return {};
    if (bytes.starts_with("\x7f" "ELF")) return elfArchitectures(bytes);
    const uint32_t big = readBig(bytes, 0);
    if (big == 0xCAFEBABE || big == 0xCAFEBABF) {
        const size_t entrySize = big == 0xCAFEBABE ? 20 : 32;
        const uint32_t count = readBig(bytes, 4);
        if (count == 0 || count > 16) return {};
        std::vector<MachOArch> out;
        for (uint32_t i = 0; i < count; ++i) {
            const size_t at = 8 + i * entrySize;
            if (at + 4 > bytes.size()) break;
            const MachOArch arch = fromCPUType(readBig(bytes, at));
            if (std::find(out.begin(), out.end(), arch) == out.end()) out.push_back(arch);
        }
        return out;
    }
    const uint32_t little = readLittle(bytes, 0);
    if (little == 0xFEEDFACE || little == 0xFEEDFACF) return {fromCPUType(readLittle(bytes, 4))};
    return {};
}

}  // namespace zentrol
