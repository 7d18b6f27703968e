#include "core/status/ShareCardPrivacy.h"

#include <vector>

#include "core/common/UnicodeText.h"

namespace zentrol {
namespace {

bool startsPath(std::string_view piece) { return piece.starts_with('/') || piece.starts_with("~/"); }

// How many space-free words may separate two parts of one path ("/Users/Jane
// Q Doe/bin" has two). Sentences put at least three words between a path and
// a later "MB/s", so that is never taken for the path's tail.
constexpr size_t maxWordsInsidePath = 2;

}  // namespace

std::string ShareCardPrivacy::cleanName(std::string_view name)
{
    std::string text(UnicodeText::trimmed(name, UnicodeText::Trim::whitespaceAndNewlines));
    if (text.starts_with('/') || text.starts_with('~')) {
        if (const size_t option = text.find(" -"); option != std::string::npos) text.resize(option);
        std::string last;
        for (size_t start = 0; start <= text.size();) {
            const size_t slash = text.find('/', start);
            const size_t end = slash == std::string::npos ? text.size() : slash;
            if (end > start) last = text.substr(start, end - start);
            start = end + 1;
        }
        text = last;
    }
    if (const size_t options = text.find(" --"); options != std::string::npos) text.resize(options);
    if (text.ends_with(".app")) text.resize(text.size() - 4);
    text = UnicodeText::trimmed(text, UnicodeText::Trim::spacesAndTabs);
    if (UnicodeText::characterCount(text) > maxNameLength) text = UnicodeText::characterPrefix(text, maxNameLength - 1) + "…";
    return text.empty() ? "Unknown" : text;
}

std::string ShareCardPrivacy::cleanSentence(std::string_view sentence)
{
    std::vector<std::string_view> pieces;  // split at every single space, empty pieces kept
    for (size_t start = 0;;) {
        const size_t space = sentence.find(' ', start);
        pieces.push_back(sentence.substr(start, space == std::string_view::npos ? std::string_view::npos : space - start));
        if (space == std::string_view::npos) break;
        start = space + 1;
    }

    std::string out;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) out += ' ';
        if (!startsPath(pieces[i])) {
            out += pieces[i];
            continue;
        }
        // A path may hold spaces: it runs on through the later words up to the
        // last one that continues it with a "/", so no folder name is left behind.
        size_t end = i;
        for (size_t j = i + 1, words = 0; j < pieces.size() && !startsPath(pieces[j]) && words <= maxWordsInsidePath;
             ++j) {
            if (pieces[j].find('/') != std::string_view::npos) {
                end = j;
                words = 0;
            } else {
                ++words;
            }
        }
        std::string path(pieces[i]);
        for (size_t k = i + 1; k <= end; ++k) path += " " + std::string(pieces[k]);
        std::string punctuation;
        if (!path.empty() && std::string_view(".,:;").find(path.back()) != std::string_view::npos) {
            punctuation = path.back();
            path.pop_back();
        }
        out += cleanName(path) + punctuation;
        i = end;
    }
    return out;
}

}  // namespace zentrol
