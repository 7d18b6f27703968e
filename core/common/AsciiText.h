#pragma once

#include <string>
#include <string_view>

namespace zentrol {

// Byte-wise text operations for keywords, options and file formats that are
// ASCII by definition; what users read and search goes through UnicodeText.
struct AsciiText {
    static std::string lowercased(std::string_view text)
    {
        std::string out(text);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return out;
    }

    // The value of a hexadecimal digit in either case, or -1.
    static int hexDigitValue(char c)
    {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // Without the given characters at either end (spaces and tabs by default).
    static std::string_view trimmed(std::string_view text, std::string_view characters = " \t")
    {
        const size_t first = text.find_first_not_of(characters);
        if (first == std::string_view::npos) return {};
        return text.substr(first, text.find_last_not_of(characters) - first + 1);
    }
};

}  // namespace zentrol
