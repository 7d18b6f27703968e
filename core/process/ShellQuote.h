#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/process/ProcArgs.h"

namespace zentrol {

// Arguments written so that a POSIX shell reads them back unchanged.
struct ShellQuote {
    // Anything but Unicode letters, marks, numbers and "-_./=:,@%+" needs quotes.
    static bool needsQuoting(std::string_view text);
    // 'text' with each ' written as '\'' when needed; '' for the empty text.
    static std::string quote(std::string_view text);
    // 'text' with each ' written as '\'', whatever the text holds.
    static std::string singleQuoted(std::string_view text);
    // The arguments with their secrets masked, quoted and joined by spaces.
    static std::string commandLine(const std::vector<std::string>& arguments);
    static std::string commandLine(const ProcArgs& args) { return commandLine(args.arguments); }
};

}  // namespace zentrol
