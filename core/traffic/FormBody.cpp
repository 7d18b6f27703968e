#include "core/traffic/FormBody.h"

#include "core/common/UnicodeText.h"
#include "core/common/Utf8.h"
#include "core/traffic/QueryParams.h"

namespace zentrol {
namespace {

constexpr std::string_view crlf = "\r\n";

bool startsWithLowerCase(std::string_view line, std::string_view prefix)
{
    return UnicodeText::lowercased(line).starts_with(prefix);
}

}  // namespace

std::vector<NameValue> FormBody::parse(std::string_view body) { return QueryParams::parse(Utf8::sanitized(body)); }

std::optional<std::string> FormBody::parameter(std::string_view lowerCaseName, std::string_view headerLine)
{
    const auto pieces = QueryParams::nonEmptyPieces(headerLine, ';');
    for (size_t i = 1; i < pieces.size(); ++i) {
        const auto parts = [&] {
            std::vector<std::string_view> out;
            const std::string_view piece = pieces[i];
            const size_t equals = piece.find('=');
            if (equals != 0) out.push_back(piece.substr(0, equals));
            if (equals != std::string_view::npos && equals + 1 < piece.size()) out.push_back(piece.substr(equals + 1));
            return out;
        }();
        if (parts.size() != 2) continue;
        if (UnicodeText::lowercased(UnicodeText::trimmingHorizontalSpace(parts[0])) != lowerCaseName) continue;
        std::string_view value = UnicodeText::trimmingHorizontalSpace(parts[1]);
        while (value.starts_with('"')) value.remove_prefix(1);
        while (value.ends_with('"')) value.remove_suffix(1);
        return std::string(value);
    }
    return std::nullopt;
}

std::optional<std::string> FormBody::boundary(std::optional<std::string_view> contentType)
{
    if (!contentType) return std::nullopt;
    return parameter("boundary", *contentType);
}

std::vector<MultipartPart> FormBody::multipartParts(std::string_view body, std::string_view boundary)
{
    const std::string delimiter = "--" + std::string(boundary);
    std::vector<size_t> matches;
    for (size_t at = body.find(delimiter); at != std::string_view::npos; at = body.find(delimiter, at + delimiter.size()))
        matches.push_back(at);

    std::vector<MultipartPart> parts;
    for (size_t k = 0; k + 1 < matches.size(); ++k) {
        size_t start = matches[k] + delimiter.size();
        if (body.substr(start, 2) == crlf) start += 2;
        size_t end = matches[k + 1];
        if (end >= 2 && body.substr(end - 2, 2) == crlf) end -= 2;
        if (end < start) continue;
        const std::string_view part = body.substr(start, end - start);
        const size_t blank = part.find("\r\n\r\n");
        if (blank == std::string_view::npos) continue;

        MultipartPart out;
        out.body = std::string(part.substr(blank + 4));
        const std::string headerBlock = Utf8::sanitized(part.substr(0, blank));
        std::string_view rest = headerBlock;
        while (true) {
            const size_t lineEnd = rest.find(crlf);
            const std::string_view line = rest.substr(0, lineEnd);
            if (startsWithLowerCase(line, "content-disposition:")) {
                out.name = parameter("name", line);
                out.filename = parameter("filename", line);
            } else if (startsWithLowerCase(line, "content-type:")) {
                const std::string prefix = UnicodeText::characterPrefix(line, 13);
                out.contentType = std::string(UnicodeText::trimmingHorizontalSpace(line.substr(prefix.size())));
            }
            if (lineEnd == std::string_view::npos) break;
            rest.remove_prefix(lineEnd + crlf.size());
        }
        parts.push_back(std::move(out));
    }
    return parts;
}

}  // namespace zentrol
