#include "core/traffic/QueryParams.h"

#include <algorithm>

#include "core/common/AsciiText.h"
#include "core/common/Utf8.h"

namespace zentrol {

std::optional<std::string> QueryParams::percentDecoded(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = AsciiText::hexDigitValue(text[i + 1]), low = AsciiText::hexDigitValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    if (!Utf8::isValid(out)) return std::nullopt;
    return out;
}

std::string QueryParams::decodedComponent(std::string_view text)
{
    std::string spaced(text);
    std::replace(spaced.begin(), spaced.end(), '+', ' ');
    auto decoded = percentDecoded(spaced);
    return decoded ? std::move(*decoded) : spaced;
}

std::vector<std::string_view> QueryParams::nonEmptyPieces(std::string_view text, char separator)
{
    std::vector<std::string_view> pieces;
    while (!text.empty()) {
        const size_t at = text.find(separator);
        if (at != 0) pieces.push_back(text.substr(0, at));
        if (at == std::string_view::npos) break;
        text.remove_prefix(at + 1);
    }
    return pieces;
}

std::vector<NameValue> QueryParams::parse(std::optional<std::string_view> query)
{
    std::vector<NameValue> pairs;
    if (!query) return pairs;
    for (const std::string_view piece : nonEmptyPieces(*query, '&')) {
        const size_t equals = piece.find('=');
        pairs.push_back({decodedComponent(piece.substr(0, equals)),
                         equals == std::string_view::npos ? std::string() : decodedComponent(piece.substr(equals + 1))});
    }
    return pairs;
}

}  // namespace zentrol
