#include "core/process/ProcessKind.h"

#include <algorithm>

namespace zentrol {
namespace {

// Reads past the end read as 0, so a cut header yields what fits.
uint32_t readBig32(std::span<const uint8_t> b, size_t at)
{
    if (at + 4 > b.size()) return 0;
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | uint32_t(b[at + 3]);
}
uint32_t readLittle32(std::span<const uint8_t> b, size_t at)
{
    if (at + 4 > b.size()) return 0;
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

MachOArch archForCPUType(uint32_t cpuType)
{
    if (cpuType == 0x0100000C) return MachOArch::arm64;
    if (cpuType == 0x01000007) return MachOArch::x86_64;
    return MachOArch::other;
}

bool contains(const std::vector<MachOArch>& archs, MachOArch a) { return std::find(archs.begin(), archs.end(), a) != archs.end(); }

}  // namespace

std::string_view rawValue(MachOArch arch)
{
    switch (arch) {
    case MachOArch::arm64: return "arm64";
    case MachOArch::x86_64: return "x86_64";
    case MachOArch::other: return "other";
    }
    return "other";
}

std::vector<MachOArch> MachOHeader::architectures(std::span<const uint8_t> bytes)
{
    if (bytes.size() < 8) return {};
    const uint32_t big = readBig32(bytes, 0);
    const uint32_t little = readLittle32(bytes, 0);
    if (big == 0xCAFEBABE || big == 0xCAFEBABF) {
        const size_t entrySize = big == 0xCAFEBABE ? 20 : 32;
        const uint32_t count = readBig32(bytes, 4);
        if (count == 0 || count > 16) return {};
        std::vector<MachOArch> archs;
        for (size_t i = 0; i < count; ++i) {
            const size_t offset = 8 + i * entrySize;
            if (offset + 4 > bytes.size()) break;
            const MachOArch arch = archForCPUType(readBig32(bytes, offset));
            if (!contains(archs, arch)) archs.push_back(arch);
        }
        return archs;
    }
    if (little == 0xFEEDFACE || little == 0xFEEDFACF) return {archForCPUType(readLittle32(bytes, 4))};
    return {};
}

std::vector<MachOArch> ElfHeader::architectures(std::span<const uint8_t> bytes)
{
    // e_ident: magic, class (1 or 2), data (1 little, 2 big endian); e_machine at 18.
    if (bytes.size() < 20 || bytes[0] != 0x7F || bytes[1] != 'E' || bytes[2] != 'L' || bytes[3] != 'F') return {};
    const uint8_t data = bytes[5];
    if (data != 1 && data != 2) return {};
    const uint16_t machine = data == 1 ? uint16_t(bytes[18] | bytes[19] << 8) : uint16_t(bytes[18] << 8 | bytes[19]);
    if (machine == machineX86_64) return {MachOArch::x86_64};
    if (machine == machineAArch64) return {MachOArch::arm64};
    return {MachOArch::other};
}

std::vector<MachOArch> ProcessKind::executableArchitectures(std::span<const uint8_t> bytes)
{
    auto archs = MachOHeader::architectures(bytes);
    return archs.empty() ? ElfHeader::architectures(bytes) : archs;
}

ProcessKind ProcessKind::make(bool translated, bool appleSilicon, const std::vector<MachOArch>& architectures)
{
    return {translated || !appleSilicon, translated && appleSilicon,
            contains(architectures, MachOArch::arm64) && contains(architectures, MachOArch::x86_64)};
}

ProcessKind ProcessKind::forHost(MachOArch hostArch, const std::vector<MachOArch>& architectures)
{
    const bool known = std::any_of(architectures.begin(), architectures.end(), [](MachOArch a) { return a != MachOArch::other; });
    const bool translated = known && !contains(architectures, hostArch);
    return make(translated, hostArch == MachOArch::arm64, architectures);
}

std::string ProcessKind::label() const
{
    const std::string base = isTranslated ? "Intel (Rosetta)" : (runsIntel ? "Intel" : "Apple silicon");
    return isUniversal ? "Universal · " + base : base;
}

std::string_view ProcessKind::shortLabel() const { return isTranslated || runsIntel ? "Intel" : "Apple"; }

int64_t ProcessKind::sortRank() const { return (isTranslated ? 4 : (runsIntel ? 2 : 0)) + (isUniversal ? 1 : 0); }

}  // namespace zentrol
