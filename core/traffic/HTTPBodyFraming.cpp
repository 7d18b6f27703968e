#include "core/traffic/HTTPBodyFraming.h"

#include "core/common/ByteWords.h"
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

namespace {

// HTTPHeaders::namesEqual(name, "Content-Length"), a word at a time: the
// letters compared without their case bit (only a letter's other case
// matches a letter that way), the "-" as it is.
bool namedContentLength(std::string_view name)
{
    if (name.size() != 14) return false;
    using ByteWords::wordAt;
    const auto same = [](uint64_t w, std::string_view lower, std::string_view caseBits) {
        return (w | wordAt(caseBits, 0)) == wordAt(lower, 0);
    };
    // Bytes 0-7 "content-" and 6-13 "t-length"; the "-" at 7 and 7 again.
    constexpr std::string_view noBit("\x20\x20\x20\x20\x20\x20\x20\x00", 8);
    constexpr std::string_view tail("\x20\x00\x20\x20\x20\x20\x20\x20", 8);
    return same(wordAt(name, 0), "content-", noBit) && same(wordAt(name, 6), "t-length", tail);
}

}  // namespace

Expected<std::optional<HTTPBodyFraming>, HTTPParseError> HTTPBodyFraming::contentLength(const HTTPHeaders& headers)
{
    // Every value of every field must agree.
    std::optional<std::string_view> first;
    for (const auto& field : headers.fields) {
        if (!namedContentLength(field.name)) continue;
        std::string_view rest = field.value;
        while (!rest.empty()) {
            const size_t comma = rest.find(',');
            const std::string_view piece = rest.substr(0, comma);
            if (!piece.empty()) {
                // Only spaces and tabs around a value: any other byte, a
                // no-break space say, is no digit and refuses the length.
                const std::string_view value = HTTPHeaders::withoutBlanks(piece);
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
