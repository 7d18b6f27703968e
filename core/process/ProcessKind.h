#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "core/common/EnumRaw.h"

namespace zentrol {

enum class MachOArch { arm64, x86_64, other };

constexpr std::string_view rawValue(MachOArch arch)
{
    switch (arch) {
    case MachOArch::arm64: return "arm64";
    case MachOArch::x86_64: return "x86_64";
    case MachOArch::other: return "other";
    }
    return "other";
}

template <>
struct EnumCases<MachOArch> {
    static constexpr std::array all{MachOArch::arm64, MachOArch::x86_64, MachOArch::other};
};

// Which machine code a process runs.
struct ProcessKind {
    bool runsIntel = false;     // Intel code, natively or translated
    bool isTranslated = false;  // Intel code translated on an arm64 machine
    bool isUniversal = false;   // the executable holds both arm64 and x86_64 code

    // From whether the process runs translated, whether the machine is
    // arm64 (Apple silicon on a Mac) and the executable's architectures.
    static ProcessKind make(bool translated, bool appleSilicon, const std::vector<MachOArch>& architectures);

    friend bool operator==(const ProcessKind&, const ProcessKind&) = default;
};

// The architectures an executable holds, from its first bytes: a Mach-O
// header (universal or thin) or, as programs are built here, an ELF header
// (machine 62 is x86_64, 183 arm64). Each at most once, in file order;
// empty for anything else.
struct MachOHeader {
    static std::vector<MachOArch> architectures(std::string_view bytes);
};

}  // namespace zentrol
