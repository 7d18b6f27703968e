#pragma once

#include <string>
#include <string_view>

namespace zentrol {

// Keeps paths and command lines off a picture meant for sharing.
struct ShareCardPrivacy {
    static constexpr size_t maxNameLength = 32;  // characters

    // "/Applications/Safari.app/Contents/MacOS/Safari" → "Safari",
    // "~/bin/tool -v" → "tool", "node --inspect x.js" → "node"; "Unknown"
    // when nothing is left.
    static std::string cleanName(std::string_view name);
    // Every path in the sentence ("/…" or "~/…") replaced by its cleaned name,
    // with a trailing ".", ",", ":" or ";" kept after it.
    static std::string cleanSentence(std::string_view sentence);
};

}  // namespace zentrol
