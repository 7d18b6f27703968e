#include "core/process/ProcessNaming.h"

#include <algorithm>
#include <string>
#include <unordered_set>

#include "core/common/AsciiText.h"
#include "core/common/Utf8.h"

namespace zentrol {
namespace {

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool isAsciiAlnum(char c) { return isAsciiDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::vector<std::string_view> components(std::string_view path)
{
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < path.size()) {
        const size_t slash = path.find('/', i);
        const size_t end = slash == std::string_view::npos ? path.size() : slash;
        if (end > i) out.push_back(path.substr(i, end - i));
        i = end + 1;
    }
    return out;
}

bool nonEmpty(const std::optional<std::string>& s) { return s && !s->empty(); }

}  // namespace

bool ProcessNaming::isGenericFolderName(std::string_view name)
{
    static const std::unordered_set<std::string> names{
        "versions", "version", "current", "bin",   "sbin",      "libexec",      "lib",  "macos",   "contents",
        "resources", "dist",   "build",   "out",   "release",   "debug",        "x64",  "arm64",   "x86_64",
        "universal", "node_modules", ".bin", "share", "local", "usr",          "opt",  "a",       "helpers",
        "frameworks", "cellar", "tmp",    "private", "var",     "folders",      "t"};
    return names.contains(AsciiText::lowercased(name));
}

std::string_view ProcessNaming::lastPathComponent(std::string_view path)
{
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    if (path == "/") return path;
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool ProcessNaming::isVersionLike(std::string_view text)
{
    if (!text.empty() && (text.front() == 'v' || text.front() == 'V')) text.remove_prefix(1);
    if (text.empty() || !isAsciiDigit(text.front())) return false;
    size_t split = 0;
    while (split < text.size() && (isAsciiDigit(text[split]) || text[split] == '.')) ++split;
    const std::string_view head = text.substr(0, split);
    const std::string_view tail = text.substr(split);
    const bool headHasDot = head.find('.') != std::string_view::npos;
    if (head.back() == '.' && !tail.empty()) return false;
    if (tail.empty()) {
        if (!headHasDot) return head.size() > 5;
        return head.back() != '.' && head.find("..") == std::string_view::npos;
    }
    if (!headHasDot || (tail.front() != '-' && tail.front() != '+')) return false;
    for (char c : tail.substr(1))
        if (!isAsciiAlnum(c) && c != '.' && c != '-') return false;
    return tail.size() >= 2;
}

std::optional<std::string> ProcessNaming::nameFromArgument(std::string_view argument)
{
    std::string_view last = lastPathComponent(argument);
    if (last.empty() || last == "-") return std::nullopt;
    if (last.front() == '-') last.remove_prefix(1);
    if (last.empty() || isVersionLike(last)) return std::nullopt;
    return std::string(last);
}

std::optional<std::string> ProcessNaming::bundlePath(std::string_view executablePath)
{
    constexpr std::string_view marker = ".app/Contents/MacOS/";
    const size_t at = executablePath.rfind(marker);
    if (at == std::string_view::npos) return std::nullopt;
    return std::string(executablePath.substr(0, at + 4));
}

std::optional<std::string> ProcessNaming::nameFromPath(std::string_view path, const Profile& profile)
{
    if (const auto bundle = bundlePath(path)) {
        const std::string_view last = lastPathComponent(*bundle);
        return std::string(last.substr(0, last.size() >= 4 ? last.size() - 4 : 0));
    }
    auto folders = components(path);
    if (folders.empty()) return std::nullopt;
    folders.pop_back();

    std::optional<size_t> candidate;
    size_t looked = 0;
    for (size_t i = folders.size(); i-- > 0 && looked < 4; ++looked) {
        if (isVersionLike(folders[i]) || isGenericFolderName(folders[i])) continue;
        candidate = i;
        break;
    }
    if (!candidate) return std::nullopt;

    std::string_view name = folders[*candidate];
    if (name.front() == '.') {
        name.remove_prefix(1);
        if (name.empty()) return std::nullopt;
        return std::string(name);
    }
    const auto& roots = profile.homeRoots;
    if (*candidate <= 1 && std::find(roots.begin(), roots.end(), folders[0]) != roots.end()) return std::nullopt;
    const std::string lower = AsciiText::lowercased(name);
    if (lower == "users" || lower == "applications" || lower == "system" || lower == "library") return std::nullopt;
    return std::string(name);
}

std::string ProcessNaming::displayName(const std::optional<std::string>& preferred,
                                       const std::optional<std::string>& executablePath,
                                       const std::optional<std::string>& processName,
                                       const std::optional<std::string>& shortName, int32_t pid,
                                       const std::optional<std::string>& firstArgument, const Profile& profile)
{
    if (nonEmpty(preferred)) return *preferred;

    const auto fromArgumentOrPath = [&]() -> std::optional<std::string> {
        if (firstArgument)
            if (auto name = nameFromArgument(*firstArgument)) return name;
        if (executablePath) return nameFromPath(*executablePath, profile);
        return std::nullopt;
    };

    std::optional<std::string> lastResort;
    const std::string_view last = executablePath ? lastPathComponent(*executablePath) : std::string_view();
    if (!last.empty()) {
        if (!isVersionLike(last)) return std::string(last);
        if (auto name = fromArgumentOrPath()) return *name;
        lastResort = std::string(last);
    } else {
        const auto versionLike = [](const std::optional<std::string>& s) { return s && isVersionLike(*s); };
        if (versionLike(processName) || versionLike(shortName))
            if (auto name = fromArgumentOrPath()) return *name;
    }

    for (const auto* name : {&processName, &shortName})
        if (nonEmpty(*name) && !isVersionLike(**name)) return **name;
    if (lastResort) return *lastResort;
    if (nonEmpty(processName)) return *processName;
    if (nonEmpty(shortName)) return *shortName;
    return "pid " + std::to_string(pid);
}

std::string ProcessNaming::string(std::span<const char> field)
{
    const auto end = std::find(field.begin(), field.end(), '\0');
    return Utf8::sanitized(std::string_view(field.data(), static_cast<size_t>(end - field.begin())));
}

}  // namespace zentrol
