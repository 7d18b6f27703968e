#include "core/cli/PaletteResult.h"

#include <fmt/format.h>

namespace zentrol {

std::string PaletteResult::id() const
{
    struct Id {
        std::string operator()(const PaletteAction::Process& p) const { return fmt::format("p-{}-{}", rawValue(p.verb), p.pid); }
        std::string operator()(const PaletteAction::Signal& s) const { return fmt::format("s-{}-{}", rawValue(s.signal), s.pid); }
        std::string operator()(const PaletteAction::Port& p) const { return fmt::format("port-{}", p.port); }
        std::string operator()(const PaletteAction::Go& g) const { return fmt::format("go-{}", rawValue(g.destination)); }
    };
    return std::visit(Id{}, action.value);
}

}  // namespace zentrol
