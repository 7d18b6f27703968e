#pragma once

#include <map>
#include <string>
#include <string_view>

namespace zentrol {

// launchctl's enable and disable overrides ("print-disabled").
struct LaunchctlDisabled {
    // Label → true for disabled, from lines such as `"org.demo" => disabled`;
    // lines in any other form are skipped, and a later line wins.
    static std::map<std::string, bool> parse(std::string_view output);
};

}  // namespace zentrol
