#include "core/commands/ZentrolLink.h"

#include <charconv>
#include <limits>
#include <map>
#include <vector>

#include "core/common/AsciiText.h"
#include "core/common/UnicodeText.h"
#include "core/common/InternetDateTime.h"
#include "core/commands/ZentrolTimeParser.h"
#include "core/traffic/QueryParams.h"
#include "core/common/URLQueryValue.h"

namespace zentrol {
namespace {

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The characters a URL may hold as it is; anything else (spaces, controls,
// non-ASCII) means the text is no URL.
bool isURLCharacter(char c)
{
    static constexpr std::string_view others = "-._~:/?#[]@!$&'()*+,;=%";
    return isAlpha(c) || isDigit(c) || others.find(c) != std::string_view::npos;
}

struct URLComponents {
    std::string scheme;
    std::string host;  // decoded; empty when there is none
    std::string path;  // decoded
    std::map<std::string, std::string> query;  // lower-cased names; the first of each name wins
};

std::optional<URLComponents> components(std::string_view url)
{
    for (char c : url)
        if (!isURLCharacter(c)) return std::nullopt;
    const size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0 || !isAlpha(url[0])) return std::nullopt;
    URLComponents parts;
    parts.scheme = url.substr(0, colon);
    for (char c : parts.scheme)
        if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') return std::nullopt;

    std::string_view rest = url.substr(colon + 1);
    rest = rest.substr(0, rest.find('#'));
    std::optional<std::string_view> query;
    if (const size_t q = rest.find('?'); q != std::string_view::npos) {
        query = rest.substr(q + 1);
        rest = rest.substr(0, q);
    }

    std::string_view path = rest;
    if (rest.starts_with("//")) {
        const size_t slash = rest.find('/', 2);
        std::string_view authority = rest.substr(2, slash == std::string_view::npos ? std::string_view::npos : slash - 2);
        path = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
        if (const size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
        std::string_view host = authority;
        std::string_view portText;
        if (host.starts_with('[')) {
            const size_t close = host.find(']');
            if (close == std::string_view::npos) return std::nullopt;
            portText = host.substr(close + 1);
            host = host.substr(0, close + 1);
            if (!portText.empty() && !portText.starts_with(':')) return std::nullopt;
            if (!portText.empty()) portText.remove_prefix(1);
        } else if (const size_t c = host.find(':'); c != std::string_view::npos) {
            portText = host.substr(c + 1);
            host = host.substr(0, c);
        }
        for (char c : portText)
            if (!isDigit(c)) return std::nullopt;
        auto decodedHost = QueryParams::percentDecoded(host);
        if (!decodedHost) return std::nullopt;
        parts.host = UnicodeText::lowercased(*decodedHost);
    }
    auto decodedPath = QueryParams::percentDecoded(path);
    if (!decodedPath) return std::nullopt;
    parts.path = std::move(*decodedPath);

    if (query) {
        size_t start = 0;
        while (start <= query->size()) {
            const size_t amp = query->find('&', start);
            const std::string_view item = query->substr(start, amp == std::string_view::npos ? std::string_view::npos
                                                                                             : amp - start);
            const size_t eq = item.find('=');
            auto name = QueryParams::percentDecoded(item.substr(0, eq));
            auto value =
                QueryParams::percentDecoded(eq == std::string_view::npos ? std::string_view() : item.substr(eq + 1));
            if (!name || !value) return std::nullopt;
            parts.query.emplace(UnicodeText::lowercased(*name), std::move(*value));  // keeps the first
            if (amp == std::string_view::npos) break;
            start = amp + 1;
        }
    }
    return parts;
}

// An optional "+" or "-", then ASCII digits only; nothing on overflow.
std::optional<int64_t> decimalInteger(std::string_view s)
{
    std::string_view digits = s;
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    for (char c : digits)
        if (!isDigit(c)) return std::nullopt;
    int64_t value = 0;
    const char* begin = s[0] == '+' ? s.data() + 1 : s.data();
    const auto result = std::from_chars(begin, s.data() + s.size(), value);
    if (result.ec != std::errc() || result.ptr != s.data() + s.size()) return std::nullopt;
    return value;
}

std::optional<int32_t> positivePid(std::string_view s)
{
    const auto value = decimalInteger(s);
    if (!value || *value <= 0 || *value > std::numeric_limits<int32_t>::max()) return std::nullopt;
    return static_cast<int32_t>(*value);
}

const std::string* item(const URLComponents& parts, const char* name)
{
    const auto it = parts.query.find(name);
    return it == parts.query.end() ? nullptr : &it->second;
}

}  // namespace

std::optional<ZentrolLink> ZentrolLink::parse(std::string_view url, Date now, std::string_view timeZoneID)
{
    const auto parts = components(url);
    if (!parts || AsciiText::lowercased(parts->scheme) != scheme) return std::nullopt;

    std::vector<std::string> pathParts;
    for (size_t start = 0; start <= parts->path.size();) {
        const size_t slash = parts->path.find('/', start);
        const size_t end = slash == std::string::npos ? parts->path.size() : slash;
        if (end > start) pathParts.push_back(parts->path.substr(start, end - start));
        start = end + 1;
    }
    const std::string* firstPart = pathParts.empty() ? nullptr : &pathParts.front();
    const std::string& host = parts->host;

    if (host.empty() || host == "open") {
        const std::string* name = item(*parts, "section");
        if (!name) name = item(*parts, "tab");
        if (!name) name = firstPart;
        std::optional<PaletteDestination> destination;
        if (name) {
            destination = paletteDestinationFromLinkName(*name);
            if (!destination) return std::nullopt;
        }
        std::optional<int32_t> pid;
        if (const std::string* text = item(*parts, "pid")) {
            pid = positivePid(*text);
            if (!pid) return std::nullopt;
            if (!destination) destination = PaletteDestination::processes;
        }
        return open(destination, pid);
    }
    if (host == "port") {
        const std::string* text = firstPart ? firstPart : item(*parts, "port");
        if (!text) return std::nullopt;
        const auto number = decimalInteger(*text);
        if (!number || *number < 1 || *number > 65535) return std::nullopt;
        return port(static_cast<uint16_t>(*number));
    }
    if (host == "replay") {
        const std::string* text = item(*parts, "at");
        if (!text) text = firstPart;
        if (!text) return std::nullopt;
        const auto date = ZentrolTimeParser::parse(*text, now, timeZoneID);
        if (!date) return std::nullopt;
        return replay(*date);
    }
    if (host == "palette") {
        const std::string* text = item(*parts, "q");
        if (!text) text = item(*parts, "query");
        return palette(text ? UnicodeText::characterPrefix(*text, maxQueryCharacters) : std::string());
    }
    const auto destination = paletteDestinationFromLinkName(host);
    if (!destination) return std::nullopt;
    // Here a pid that does not read leaves the link valid, without a process.
    const std::string* pidText = item(*parts, "pid");
    return open(destination, pidText ? positivePid(*pidText) : std::nullopt);
}

std::optional<std::string> ZentrolLink::url() const
{
    const std::string prefix = std::string(scheme) + "://";
    if (const auto* p = std::get_if<Port>(&value_)) return prefix + "port/" + std::to_string(p->number);
    if (const auto* r = std::get_if<Replay>(&value_)) {
        const auto at = InternetDateTime::utcText(r->date);
        if (!at) return std::nullopt;
        return prefix + "replay?at=" + URLQueryValue::encoded(*at);
    }
    if (const auto* p = std::get_if<Palette>(&value_)) {
        if (p->query.empty()) return prefix + "palette";
        return prefix + "palette?q=" + URLQueryValue::encoded(p->query);
    }
    const auto& o = std::get<Open>(value_);
    std::string link = prefix + "open";
    char separator = '?';
    if (o.destination) {
        link += separator + std::string("section=") + std::string(rawValue(*o.destination));
        separator = '&';
    }
    if (o.pid) link += separator + std::string("pid=") + std::to_string(*o.pid);
    return link;
}

}  // namespace zentrol
