#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace zentrol {

// JSON text in the fixed forms our files and reports promise, which
// nlohmann's dump can't give: integral doubles without ".0", the choice of
// escaping "/", and non-finite numbers as strings. Members come in ascending
// key order (nlohmann keeps objects sorted), numbers in their shortest exact
// form, integers in full, and malformed UTF-8 in strings as U+FFFD, so the
// text always parses.
struct JSONWriter {
    struct Style {
        bool pretty = false;              // two-space indents, one member a line, "key" : value
        bool escapeSlash = false;         // "/" written as "\/"
        bool nonFiniteAsStrings = false;  // "inf", "-inf", "nan"; otherwise writing fails

        // One line, "/" escaped, no infinities: the widget snapshot's file.
        static Style compact() { return {false, true, false}; }
        // The command line's --json output.
        static Style report() { return {true, false, true}; }
    };

    // Nothing when a number can't be written in the style, or the value
    // holds something JSON has no text for.
    static std::optional<std::string> write(const nlohmann::json& value, const Style& style);
};

}  // namespace zentrol
