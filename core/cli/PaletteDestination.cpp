#include "core/cli/PaletteDestination.h"

#include <string>

#include "core/common/AsciiText.h"
#include "core/common/UnicodeText.h"

namespace zentrol {

std::optional<PaletteDestination> paletteDestinationFromLinkName(std::string_view name)
{
    std::string key;
    for (const char c : UnicodeText::lowercased(name))
        if (c != '-' && c != '_') key += c;
    for (PaletteDestination d : EnumCases<PaletteDestination>::all)
        if (AsciiText::lowercased(rawValue(d)) == key) return d;
    return std::nullopt;
}

}  // namespace zentrol
