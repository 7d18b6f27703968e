#include "Zentrol/Live/GlobalShortcuts.h"

namespace zentrol {

GlobalShortcuts& GlobalShortcuts::shared()
{
    static GlobalShortcuts shortcuts;
    return shortcuts;
}

void GlobalShortcuts::onKeyUp(const std::string& name, std::function<void()> handler) { handlers_[name] = std::move(handler); }

bool GlobalShortcuts::fire(const std::string& name)
{
    const auto it = handlers_.find(name);
    if (it == handlers_.end() || !it->second) return false;
    const auto handler = it->second;  // a handler may replace itself
    handler();
    return true;
}

}  // namespace zentrol
