#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zentrol {

// The one AppleScript statement the osascript stand-in runs:
//   do shell script "LINE" [with prompt "TEXT"] [with administrator privileges]
//                          [without altering line endings]
// Keywords in any letter case; string literals with the escapes \" \\ \n \t \r.
struct ShellScriptStatement {
    std::string line;
    std::optional<std::string> prompt;
    bool administratorPrivileges = false;
    bool alteringLineEndings = true;

    // Nothing for any other script.
    static std::optional<ShellScriptStatement> parse(std::string_view script);

    friend bool operator==(const ShellScriptStatement&, const ShellScriptStatement&) = default;
};

}  // namespace zentrol
