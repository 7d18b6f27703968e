#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/EnumRaw.h"

namespace zentrol {

enum class MachOArch : uint8_t { arm64, x86_64, other };
std::string_view rawValue(MachOArch arch);
template <>
struct EnumCases<MachOArch> {
    static constexpr std::array all{MachOArch::arm64, MachOArch::x86_64, MachOArch::other};
};

// The architectures in a Mach-O header (thin or universal), from the first
// bytes of the file; empty when the bytes are no Mach-O header.
struct MachOHeader {
    static std::vector<MachOArch> architectures(std::span<const uint8_t> bytes);
};

// The architecture of an ELF executable from its first bytes; empty when the
// bytes are no ELF header.
struct ElfHeader {
    static constexpr uint16_t machineX86_64 = 62;
    static constexpr uint16_t machineAArch64 = 183;
    static std::vector<MachOArch> architectures(std::span<const uint8_t> bytes);
};

// Which code a process runs, for the kind column, the inspector and sorting.
struct ProcessKind {
    bool runsIntel = false;
    bool isTranslated = false;
    bool isUniversal = false;

    // `translated`: the process runs under translation; `appleSilicon`: the
    // machine is arm64.
    static ProcessKind make(bool translated, bool appleSilicon, const std::vector<MachOArch>& architectures);
    // On Linux a process runs translated (through a user-mode emulator) when
    // its executable holds code for a known architecture and none of it is
    // the host's.
    static ProcessKind forHost(MachOArch hostArch, const std::vector<MachOArch>& architectures);
    // Mach-O first (fixtures and Mac files), then ELF.
    static std::vector<MachOArch> executableArchitectures(std::span<const uint8_t> bytes);

    std::string label() const;
    std::string_view shortLabel() const;
    int64_t sortRank() const;

    friend bool operator==(const ProcessKind&, const ProcessKind&) = default;
};

}  // namespace zentrol
