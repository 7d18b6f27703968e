#include "core/traffic/HTTPBodyFraming.h"

#include "core/common/Numeric.h"
#include "core/common/UnicodeText.h"
#include "core/traffic/HTTPHeaders.h"

namespace zentrol {

Expected<std::optional<HTTPBodyFraming>, HTTPParseError> HTTPBodyFraming::contentLength(const HTTPHeaders& headers)
{
    std::vector<std::string_view> pieces;
    for (const auto& field : headers.fields) {
        if (!HTTPHeaders::namesEqual(field.name, "Content-Length")) continue;
        std::string_view rest = field.value;
        while (!rest.empty()) {
            const size_t comma = rest.find(',');
            const std::string_view piece = rest.substr(0, comma);
            if (!piece.empty()) pieces.push_back(UnicodeText::trimmingHorizontalSpace(piece));
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
    }
    if (pieces.empty()) return std::optional<HTTPBodyFraming>{};
    for (const auto piece : pieces)
        if (piece != pieces.front()) return Unexpected{HTTPParseError::badContentLength};
    const auto value = Numeric::parseDecimal(pieces.front());
    if (!value || *value < 0) return Unexpected{HTTPParseError::badContentLength};
    return std::optional<HTTPBodyFraming>{*value == 0 ? noBody() : bytes(*value)};
}

bool HTTPBodyFraming::endsChunked(const HTTPHeaders& headers)
{
    const auto tokens = headers.tokens("Transfer-Encoding");
    return !tokens.empty() && tokens.back() == "chunked";
}

}  // namespace zentrol
