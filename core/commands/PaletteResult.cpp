#include "core/commands/PaletteResult.h"

#include <fmt/format.h>

#include "core/common/Overloaded.h"

namespace zentrol {

std::string PaletteResult::id() const
{
    return std::visit(
        Overloaded{
            [](const PaletteAction::Process& p) { return fmt::format("p-{}-{}", rawValue(p.verb), p.pid); },
            [](const PaletteAction::Signal& s) { return fmt::format("s-{}-{}", rawValue(s.signal), s.pid); },
            [](const PaletteAction::Port& p) { return fmt::format("port-{}", p.port); },
            [](const PaletteAction::Go& g) { return fmt::format("go-{}", rawValue(g.destination)); },
        },
        action.value);
}

}  // namespace zentrol
