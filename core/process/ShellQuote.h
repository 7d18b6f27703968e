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
    // Whether a single-quoted word would carry the text unchanged through a
    // terminal and a paste: no control characters but tab and line feed, and
    // nothing that isn't UTF-8. NUL can't be in any word.
    static bool isPlainText(std::string_view text);
    // The text byte for byte in printable characters, as one word every
    // POSIX shell reads: plain runs single-quoted, each run of control
    // characters (but line feed) and bytes that aren't UTF-8 as
    // "$(printf '\ooo…')". The text must hold no NUL.
    static std::string printfQuoted(std::string_view text);
    // singleQuoted when the text is plain, else printfQuoted.
    static std::string word(std::string_view text);
    // The arguments with their secrets masked, quoted and joined by spaces.
    static std::string commandLine(const std::vector<std::string>& arguments);
    static std::string commandLine(const ProcArgs& args) { return commandLine(args.arguments); }
};

}  // namespace zentrol
