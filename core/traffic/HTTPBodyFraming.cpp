#include "core/traffic/HTTPBodyFraming.h"

#include "core/traffic/HTTPHeaders.h"

namespace zentrol {

std::optional<int64_t> HTTPBodyFraming::declaredLength(std::string_view text)
{
    // Digits only (RFC 9110 §8.6): a sign or anything else is read apart by
    // different servers. Eighteen digits cannot overflow.
    if (text.empty() || text.size() > 18) return std::nullopt;
    int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

Expected<std::optional<HTTPBodyFraming>, HTTPParseError> HTTPBodyFraming::contentLength(const HTTPHeaders& headers)
{
    // Every value of every field must agree.
    std::optional<std::string_view> first;
    for (const auto& field : headers.fields) {
        if (!HTTPHeaders::namesEqual(field.name, "Content-Length")) continue;
        std::string_view rest = field.value;
        while (!rest.empty()) {
            const size_t comma = rest.find(',');
            const std::string_view piece = rest.substr(0, comma);
            if (!piece.empty()) {
                const std::string_view value = HTTPHeaders::trimmedPiece(piece);
                if (!first) first = value;
                else if (value != *first) return Unexpected{HTTPParseError::badContentLength};
            }
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
    }
    if (!first) return std::optional<HTTPBodyFraming>{};
    const auto value = declaredLength(*first);
    if (!value) return Unexpected{HTTPParseError::badContentLength};
    return std::optional<HTTPBodyFraming>{*value == 0 ? noBody() : bytes(*value)};
}

bool HTTPBodyFraming::endsChunked(const HTTPHeaders& headers)
{
    return headers.lastTokenIs("Transfer-Encoding", "chunked");
}

}  // namespace zentrol
