#include "core/network/NetworkNaming.h"

#include <algorithm>
#include <vector>

#include "core/common/AsciiText.h"
#include "core/common/TextSplit.h"
#include "core/common/UnicodeText.h"

namespace zentrol {
namespace {

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

const std::unordered_set<std::string>& NetworkNaming::genericPathComponents()
{
    static const std::unordered_set<std::string> words{
        "versions", "version", "bin",      "sbin",     "libexec", "lib",     "current",
        "node_modules", "dist", "build",   "out",      "release", "debug",   "contents",
        "macos",    "resources", ".bin",   "share",    "local",   "usr",     "opt",
        "cellar",   "homebrew", "users",   "library",  "application support", "caches",
        "tmp",      "private",  "var",     "app",      "exe",     "cli"};
    return words;
}

const std::unordered_set<std::string>& NetworkNaming::multiLabelSuffixes()
{
    static const std::unordered_set<std::string> suffixes{
        "co.uk", "org.uk", "ac.uk", "gov.uk", "com.au", "net.au", "org.au", "co.jp", "ne.jp", "or.jp", "co.nz",
        "com.br", "com.cn", "com.tw", "co.in", "co.kr", "com.mx", "com.tr", "co.za", "com.sg", "com.hk",
        // Hosting and delivery services that give each customer a subdomain.
        "cloudfront.net", "amazonaws.com", "akamaiedge.net", "github.io", "herokuapp.com", "vercel.app",
        "netlify.app", "appspot.com"};
    return suffixes;
}

bool NetworkNaming::isOpaqueName(std::string_view name)
{
    const std::string_view t = AsciiText::trimmed(name);
    if (t.empty()) return true;
    std::string v = UnicodeText::lowercased(t);
    if (v.starts_with('v')) v.erase(0, 1);
    if (const size_t cut = v.find_first_of("-+"); cut != std::string::npos) v.resize(cut);
    const auto pieces = TextSplit::split(v, ".", TextSplit::Empty::keep);
    if (pieces.size() >= 2 &&
        std::all_of(pieces.begin(), pieces.end(), [](std::string_view p) { return UnicodeText::isAllNumeric(p); }))
        return true;
    // Any character outside ASCII is not a hex digit, so counting bytes decides
    // as counting characters would.
    return t.size() >= 16 && std::all_of(t.begin(), t.end(), isHexDigit);
}

std::string NetworkNaming::displayName(std::string_view name, const std::optional<std::string>& path)
{
    if (!isOpaqueName(name) || !path || !path->starts_with('/')) return std::string(name);
    auto pieces = TextSplit::split(*path, "/", TextSplit::Empty::drop);
    if (pieces.empty()) return std::string(name);
    pieces.pop_back();
    const auto& generic = genericPathComponents();
    for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) {
        std::string_view piece = *it;
        if (piece.ends_with(".app")) return std::string(piece.substr(0, piece.size() - 4));
        if (piece.starts_with('.')) piece.remove_prefix(1);
        if (piece.empty() || generic.contains(UnicodeText::lowercased(piece))) continue;
        if (!isOpaqueName(piece)) return std::string(piece);
    }
    return std::string(name);
}

std::string NetworkNaming::siteKey(std::string_view host)
{
    const std::string s(AsciiText::trimmed(UnicodeText::lowercased(host), ". "));
    if (s.find(':') != std::string::npos) return s;
    const auto labels = TextSplit::split(s, ".", TextSplit::Empty::drop);
    if (std::all_of(labels.begin(), labels.end(), [](std::string_view l) { return UnicodeText::isAllNumeric(l); }))
        return s;
    if (labels.size() < 3) return s;
    const auto join = [&](size_t count) {
        std::string out;
        for (size_t i = labels.size() - count; i < labels.size(); ++i) {
            if (!out.empty()) out += '.';
            out += labels[i];
        }
        return out;
    };
    const std::string last2 = join(2);
    return multiLabelSuffixes().contains(last2) ? join(3) : last2;
}

}  // namespace zentrol
