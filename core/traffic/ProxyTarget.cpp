#include "core/traffic/ProxyTarget.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>

#include "core/common/ByteWords.h"
#include "core/common/UnicodeText.h"
#include "core/traffic/HTTPRequestHead.h"
#include "core/traffic/ProxyHost.h"

namespace zentrol {
namespace {

// Numeric::parseDecimal's reading (an optional sign, then digits) of a
// port from 1 to 65535; a "-" can only give a number below 1.
std::optional<int64_t> portNumber(std::string_view text)
{
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > 65535) return std::nullopt;
    }
    if (value < 1) return std::nullopt;
    return value;
}

using ByteWords::bytesEqual;
using ByteWords::highs;

// The first of the bytes in `set` in the text from `from` on, eight bytes
// at a time.
template <char... Set>
size_t firstOf(std::string_view text, size_t from = 0)
{
    if constexpr (std::endian::native == std::endian::little) {
        if (text.size() >= 8) {
            // The lowest byte in memory is the lowest of the word.
            size_t found = std::string_view::npos;
            ByteWords::eachWord(text, from, [&](uint64_t word, size_t at, uint64_t keep) {
                const uint64_t hits = (bytesEqual(word, Set) | ...) & keep;
                if (hits) found = at + static_cast<size_t>(std::countr_zero(hits)) / 8;
                return hits == 0;
            });
            return found;
        }
    }
    for (size_t i = from; i < text.size(); ++i)
        if (((text[i] == Set) || ...)) return i;
    return std::string_view::npos;
}

// What an authority holds of the bytes parseAuthority looks for: whether
// any is refused ("/", "@", " "), where its first colon is and how many
// colons there are. One pass, eight bytes at a time.
struct AuthorityBytes {
    bool refused = false;
    size_t colon = std::string_view::npos;
    size_t colons = 0;
};

AuthorityBytes authorityBytes(std::string_view text)
{
    AuthorityBytes out;
    if constexpr (std::endian::native == std::endian::little) {
        if (text.size() >= 8) {
            // Looks at the bytes of the word at `at` that `keep` marks; false
            // once one is refused.
            ByteWords::eachWord(text, 0, [&](uint64_t word, size_t at, uint64_t keep) {
                if ((bytesEqual(word, '/') | bytesEqual(word, '@') | bytesEqual(word, ' ')) & keep) {
                    out.refused = true;
                    return false;
                }
                if (const uint64_t colons = bytesEqual(word, ':') & keep) {
                    if (out.colon == std::string_view::npos)
                        out.colon = at + static_cast<size_t>(std::countr_zero(colons)) / 8;
                    out.colons += static_cast<size_t>(std::popcount(colons));
                }
                return true;
            });
            return out;
        }
    }
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '/' || c == '@' || c == ' ') {
            out.refused = true;
            return out;
        }
        if (c == ':') {
            if (out.colon == std::string_view::npos) out.colon = i;
            ++out.colons;
        }
    }
    return out;
}

// The length of an "http://" or "https://" the target starts with, in any
// case ("HTTP://"); 0 without one.
size_t httpPrefixLength(std::string_view target)
{
    if (target.size() < 7) return 0;
    // x | 0x20 is a lower-case letter exactly for that letter in either case.
    if ((target[0] | 0x20) != 'h' || (target[1] | 0x20) != 't' || (target[2] | 0x20) != 't' ||
        (target[3] | 0x20) != 'p')
        return 0;
    if (target.substr(4, 3) == "://") return 7;
    if ((target[4] | 0x20) == 's' && target.substr(5, 3) == "://") return 8;
    return 0;
}

// Whether lower-casing can change the text: a byte that is no ASCII, or an
// ASCII upper-case letter.
bool mayChangeLowercased(std::string_view text)
{
    if (text.size() < 8) {
        return std::any_of(text.begin(), text.end(), [](char c) {
            return static_cast<unsigned char>(c) >= 0x80 || (c >= 'A' && c <= 'Z');
        });
    }
    return ByteWords::anyWord(text, [](uint64_t word) {
        return (word & highs) != 0 || ByteWords::upperCaseLetters(word) != 0;
    });
}

// UnicodeText::lowercased in place, and only where it changes something:
// nearly every scheme and host is lower-case ASCII already.
void lowercase(std::string& text)
{
    if (!mayChangeLowercased(text)) return;
    if (!UnicodeText::isAscii(text)) {
        text = UnicodeText::lowercased(text);
        return;
    }
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}

// Whether the scheme lower-cased is "https".
bool isHTTPS(std::string_view scheme)
{
    if (!UnicodeText::isAscii(scheme)) return UnicodeText::lowercased(scheme) == "https";
    return scheme.size() == 5 && (scheme[0] | 0x20) == 'h' && (scheme[1] | 0x20) == 't' &&
           (scheme[2] | 0x20) == 't' && (scheme[3] | 0x20) == 'p' && (scheme[4] | 0x20) == 's';
}

struct Authority {
    std::string_view host;
    int64_t port = 0;
};

// parseAuthority over views of the text.
std::optional<Authority> readAuthority(std::string_view text, int64_t defaultPort)
{
    text = UnicodeText::trimmingHorizontalSpace(text);
    if (text.empty()) return std::nullopt;
    const AuthorityBytes bytes = authorityBytes(text);
    if (bytes.refused) return std::nullopt;
    std::string_view host;
    std::optional<std::string_view> portText;
    if (text.front() == '[') {
        const size_t close = text.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        host = text.substr(1, close - 1);
        const std::string_view rest = text.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return std::nullopt;
            portText = rest.substr(1);
        }
    } else if (bytes.colon != std::string_view::npos) {
        if (bytes.colons > 1) return std::nullopt;
        host = text.substr(0, bytes.colon);
        portText = text.substr(bytes.colon + 1);
    } else {
        host = text;
    }
    if (host.empty()) return std::nullopt;
    if (!portText) return Authority{host, defaultPort};
    const auto port = portNumber(*portText);
    if (!port) return std::nullopt;
    return Authority{host, *port};
}

// The target with its host as the resolver will read it, written into
// `target`; false when the host is no usable one (a control byte, a ":"
// outside an IPv6 address). Lower-cased as the constructor does: the scheme
// only unless `schemeIsLower`. The path is `path`, after a "/" when
// `slashFirst`.
bool readTarget(ProxyTarget& target, std::string_view scheme, bool schemeIsLower, std::string_view host,
                int64_t port, std::string_view path, bool slashFirst)
{
    auto read = ProxyHost::read(host);
    if (!read) return false;
    target.scheme.assign(scheme);
    if (!schemeIsLower) lowercase(target.scheme);
    target.host = std::move(read->text);
    lowercase(target.host);
    target.port = port;
    if (slashFirst) {
        target.path.reserve(path.size() + 1);
        target.path.assign(1, '/').append(path);
    } else {
        target.path.assign(path);
    }
    return true;
}

}  // namespace

ProxyTarget::ProxyTarget(std::string_view scheme, std::string_view host, int64_t port, std::string path)
    : scheme(scheme), host(host), port(port), path(std::move(path))
{
    lowercase(this->scheme);
    lowercase(this->host);
}

std::optional<std::pair<std::string, int64_t>> ProxyTarget::parseAuthority(std::string_view text, int64_t defaultPort)
{
    const auto authority = readAuthority(text, defaultPort);
    if (!authority) return std::nullopt;
    return std::pair{std::string(authority->host), authority->port};
}

std::optional<ProxyTarget> ProxyTarget::fromRequest(const HTTPRequestHead& head, std::string_view scheme,
                                                    const std::optional<std::string>& tunnelHost, int64_t tunnelPort)
{
    std::optional<ProxyTarget> target(std::in_place);
    if (!readRequest(*target, head, head.isConnect(), scheme, tunnelHost ? &*tunnelHost : nullptr, tunnelPort))
        target.reset();
    return target;
}

bool ProxyTarget::readRequest(ProxyTarget& out, const HTTPRequestHead& head, bool isConnect, std::string_view scheme,
                              const std::string* tunnelHost, int64_t tunnelPort)
{
    const std::string_view target = head.target;
    if (isConnect) {
        const auto authority = readAuthority(target, 443);
        if (!authority) return false;
        return readTarget(out, authority->port == 80 ? "http" : "https", true, authority->host, authority->port, {},
                          false);
    }
    if (const size_t prefix = httpPrefixLength(target)) {
        const std::string_view targetScheme = prefix == 8 ? "https" : "http";
        const std::string_view rest = target.substr(prefix);
        // The authority ends at the first "/" or "?"; an "@" before that
        // ends userinfo, which most targets have none of.
        size_t split = firstOf<'/', '?', '@'>(rest);
        const bool userinfo = split != std::string_view::npos && rest[split] == '@';
        if (userinfo) split = firstOf<'/', '?'>(rest, split + 1);
        std::string_view authorityText = rest.substr(0, split);
        const std::string_view path = split == std::string_view::npos ? std::string_view() : rest.substr(split);
        if (userinfo) authorityText.remove_prefix(authorityText.rfind('@') + 1);
        const auto authority = readAuthority(authorityText, defaultPort(targetScheme));
        if (!authority) return false;
        return readTarget(out, targetScheme, true, authority->host, authority->port, path,
                          path.empty() || path.front() == '?');
    }
    if (target.starts_with('/') || target == "*") {
        const int64_t assumedPort = tunnelHost ? tunnelPort : (isHTTPS(scheme) ? 443 : 80);
        if (const std::string* hostField = head.headers.first("Host")) {
            if (const auto authority = readAuthority(*hostField, assumedPort))
                return readTarget(out, scheme, false, authority->host, authority->port, target, false);
        }
        if (tunnelHost) return readTarget(out, scheme, false, *tunnelHost, tunnelPort, target, false);
    }
    return false;
}

std::string ProxyTarget::authority() const
{
    std::string out = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    if (port != defaultPort()) {
        // Written in place: every forwarded request names its authority.
        std::array<char, 24> digits{':'};
        const auto written = std::to_chars(digits.data() + 1, digits.data() + digits.size(), port);
        out.append(digits.data(), static_cast<size_t>(written.ptr - digits.data()));
    }
    return out;
}

std::optional<std::string> ProxyTarget::query() const
{
    const size_t mark = path.find('?');
    if (mark == std::string::npos) return std::nullopt;
    return path.substr(mark + 1);
}

void to_json(nlohmann::json& json, const ProxyTarget& target)
{
    json = {{"scheme", target.scheme}, {"host", target.host}, {"port", target.port}, {"path", target.path}};
}

void from_json(const nlohmann::json& json, ProxyTarget& target)
{
    // Stored values are read back as they are, without lower-casing.
    target.scheme = json.at("scheme").get<std::string>();
    target.host = json.at("host").get<std::string>();
    target.port = json.at("port").get<int64_t>();
    target.path = json.at("path").get<std::string>();
}

}  // namespace zentrol
