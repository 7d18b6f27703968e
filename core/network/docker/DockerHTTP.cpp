#include "core/network/docker/DockerHTTP.h"

#include <charconv>
#include <vector>

#include "core/common/UnicodeText.h"
#include "core/common/Utf8.h"

namespace zentrol {
namespace {

// A whole integer with an optional sign in the given base; none on overflow
// of a signed 64-bit integer or any stray character.
std::optional<int64_t> signedInteger(std::string_view text, int base)
{
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    uint64_t magnitude = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (negative) {
        if (magnitude > 9223372036854775808ULL) return std::nullopt;
        return magnitude == 9223372036854775808ULL ? INT64_MIN : -static_cast<int64_t>(magnitude);
    }
    if (magnitude > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<int64_t>(magnitude);
}

std::vector<std::string_view> splitCRLF(std::string_view text)
{
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find("\r\n", start);
        lines.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) break;
        start = end + 2;
    }
    return lines;
}

}  // namespace

std::string DockerHTTP::request(std::string_view method, std::string_view path)
{
    std::string out;
    out.append(method).append(" ").append(path);
    out += " HTTP/1.1\r\nHost: docker\r\nUser-Agent: Zentrol\r\nAccept: application/json\r\n";
    if (method == "POST") out += "Content-Length: 0\r\n";
    out += "Connection: close\r\n\r\n";
    return out;
}

std::optional<DockerHTTPResponse> DockerHTTP::parse(std::string_view bytes)
{
    const size_t separator = bytes.find("\r\n\r\n");
    if (separator == std::string_view::npos) return std::nullopt;
    const std::string head = Utf8::sanitized(bytes.substr(0, separator));
    const auto lines = splitCRLF(head);

    // "HTTP/1.1 200 OK": runs of spaces separate, the reason is ignored.
    std::vector<std::string_view> parts;
    std::string_view statusLine = lines.front();
    while (parts.size() < 2) {
        while (statusLine.starts_with(' ')) statusLine.remove_prefix(1);
        if (statusLine.empty()) break;
        const size_t space = statusLine.find(' ');
        parts.push_back(statusLine.substr(0, space));
        statusLine = space == std::string_view::npos ? std::string_view() : statusLine.substr(space);
    }
    if (parts.size() < 2 || !parts[0].starts_with("HTTP/")) return std::nullopt;
    const auto status = signedInteger(parts[1], 10);
    if (!status) return std::nullopt;

    DockerHTTPResponse response;
    response.status = *status;
    for (size_t i = 1; i < lines.size(); ++i) {
        const size_t colon = lines[i].find(':');
        if (colon == std::string_view::npos) continue;
        const std::string name = UnicodeText::lowercased(UnicodeText::trimmingHorizontalSpace(lines[i].substr(0, colon)));
        response.headers[name] = std::string(UnicodeText::trimmingHorizontalSpace(lines[i].substr(colon + 1)));
    }

    std::string_view body = bytes.substr(separator + 4);
    if (const auto it = response.headers.find("transfer-encoding");
        it != response.headers.end() && UnicodeText::lowercased(it->second).find("chunked") != std::string::npos) {
        auto decoded = decodeChunked(body);
        if (!decoded) return std::nullopt;
        response.body = std::move(*decoded);
        return response;
    }
    if (const auto it = response.headers.find("content-length"); it != response.headers.end()) {
        const auto length = signedInteger(it->second, 10);
        if (length && *length >= 0 && static_cast<uint64_t>(*length) <= body.size())
            body = body.substr(0, static_cast<size_t>(*length));
    }
    response.body = std::string(body);
    return response;
}

std::optional<std::string> DockerHTTP::decodeChunked(std::string_view body)
{
    std::string out;
    size_t position = 0;
    for (;;) {
        if (position >= body.size()) return out;
        const size_t lineEnd = body.find("\r\n", position);
        if (lineEnd == std::string_view::npos) {
            if (!out.empty()) return out;
            return std::nullopt;
        }
        const std::string sizeLine = Utf8::sanitized(body.substr(position, lineEnd - position));
        // "1a;name=value": the extension goes, empty pieces are skipped.
        std::string_view first;
        for (size_t start = 0; start <= sizeLine.size();) {
            const size_t semicolon = sizeLine.find(';', start);
            const size_t end = semicolon == std::string::npos ? sizeLine.size() : semicolon;
            if (end > start) {
                first = std::string_view(sizeLine).substr(start, end - start);
                break;
            }
            if (semicolon == std::string::npos) break;
            start = semicolon + 1;
        }
        first = UnicodeText::trimmingHorizontalSpace(first);
        if (first.empty()) return std::nullopt;
        const auto size = signedInteger(first, 16);
        if (!size || *size < 0) return std::nullopt;
        if (*size == 0) return out;

        const size_t dataStart = lineEnd + 2;
        // Compared against what is left, so a huge size cannot overflow.
        if (static_cast<uint64_t>(*size) > body.size() - dataStart) return std::nullopt;
        out.append(body.substr(dataStart, static_cast<size_t>(*size)));
        position = dataStart + static_cast<size_t>(*size) + 2;
    }
}

}  // namespace zentrol
