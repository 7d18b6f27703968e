#pragma once

#include <functional>
#include <map>
#include <string>

namespace zentrol {

// The app's global keyboard shortcuts by name. The names have no keys until
// the user records some in the settings; whatever binds recorded keys calls
// `fire` when the combination is released. GUI thread only.
class GlobalShortcuts {
public:
    static constexpr const char* toggleWindow = "zentrolToggleWindow";
    static constexpr const char* palette = "zentrolPalette";
    static constexpr const char* dropdown = "zentrolDropdown";

    static GlobalShortcuts& shared();

    // Replaces the name's handler.
    void onKeyUp(const std::string& name, std::function<void()> handler);
    bool hasHandler(const std::string& name) const { return handlers_.contains(name); }
    // Runs the name's handler; false when it has none.
    bool fire(const std::string& name);

private:
    std::map<std::string, std::function<void()>> handlers_;
};

}  // namespace zentrol
