#pragma once

#include <array>
#include <string_view>

#include "core/common/EnumRaw.h"

namespace zentrol {

// What the command palette can do to a process. The palette's caller carries
// it out, asking first for everything but inspect.
enum class PaletteVerb { quit, forceQuit, suspend, resume, inspect };

constexpr std::string_view rawValue(PaletteVerb verb)
{
    switch (verb) {
    case PaletteVerb::quit: return "quit";
    case PaletteVerb::forceQuit: return "forceQuit";
    case PaletteVerb::suspend: return "suspend";
    case PaletteVerb::resume: return "resume";
    case PaletteVerb::inspect: return "inspect";
    }
    return "quit";
}

template <>
struct EnumCases<PaletteVerb> {
    static constexpr std::array all{PaletteVerb::quit, PaletteVerb::forceQuit, PaletteVerb::suspend,
                                    PaletteVerb::resume, PaletteVerb::inspect};
};

// Shown before the process name: "Force Quit Safari".
constexpr std::string_view title(PaletteVerb verb)
{
    switch (verb) {
    case PaletteVerb::quit: return "Quit";
    case PaletteVerb::forceQuit: return "Force Quit";
    case PaletteVerb::suspend: return "Suspend";
    case PaletteVerb::resume: return "Resume";
    case PaletteVerb::inspect: return "Inspect";
    }
    return "Quit";
}

constexpr std::string_view systemImage(PaletteVerb verb)
{
    switch (verb) {
    case PaletteVerb::quit: return "xmark.circle";
    case PaletteVerb::forceQuit: return "xmark.octagon";
    case PaletteVerb::suspend: return "pause.circle";
    case PaletteVerb::resume: return "play.circle";
    case PaletteVerb::inspect: return "info.circle";
    }
    return "xmark.circle";
}

}  // namespace zentrol
