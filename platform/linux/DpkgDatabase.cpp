#include "platform/linux/DpkgDatabase.h"

#include <algorithm>

#include "core/common/AsciiText.h"
#include "core/network/diagnostics/ToolOutputLines.h"

namespace zentrol {
namespace {

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

std::vector<std::pair<std::string, std::string>> DpkgDatabase::parseMd5sums(std::string_view text)
{
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto line : ToolOutputLines::split(text)) {
        if (line.size() < 34) continue;
        bool hex = true;
        for (size_t i = 0; i < 32 && hex; ++i) hex = isHex(line[i]);
        if (!hex || (line[32] != ' ' && line[32] != '\t')) continue;
        std::string_view path = line.substr(33);
        path.remove_prefix(std::min(path.find_first_not_of(" \t"), path.size()));
        while (path.starts_with("./")) path.remove_prefix(2);
        if (path.starts_with('/')) path.remove_prefix(1);
        if (path.empty()) continue;
        out.emplace_back("/" + std::string(path), AsciiText::lowercased(line.substr(0, 32)));
    }
    return out;
}

std::map<std::string, DpkgDatabase::Package> DpkgDatabase::parseStatus(std::string_view text)
{
    std::map<std::string, Package> packages;
    Package current;
    bool installed = false;
    const auto finish = [&] {
        if (!current.name.empty() && installed) packages.insert_or_assign(current.name, current);
        current = {};
        installed = false;
    };
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = text.find('\n', start);
        std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        start = end == std::string_view::npos ? text.size() + 1 : end + 1;
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (AsciiText::trimmed(line, " \t").empty()) {
            finish();
            continue;
        }
        if (line.front() == ' ' || line.front() == '\t') continue;  // a continuation line
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string field = AsciiText::lowercased(line.substr(0, colon));
        const std::string_view value = AsciiText::trimmed(line.substr(colon + 1), " \t");
        if (field == "package") current.name = std::string(value);
        else if (field == "version") current.version = std::string(value);
        else if (field == "essential") current.essential = AsciiText::lowercased(value) == "yes";
        // "want flag status": only what is unpacked and configured counts.
        else if (field == "status") installed = value.ends_with(" installed");
    }
    finish();
    return packages;
}

std::optional<std::string> DpkgDatabase::packageName(std::string_view md5sumsFileName)
{
    constexpr std::string_view suffix = ".md5sums";
    if (!md5sumsFileName.ends_with(suffix) || md5sumsFileName.size() == suffix.size()) return std::nullopt;
    std::string_view name = md5sumsFileName.substr(0, md5sumsFileName.size() - suffix.size());
    if (const size_t colon = name.find(':'); colon != std::string_view::npos) name = name.substr(0, colon);
    if (name.empty()) return std::nullopt;
    return std::string(name);
}

}  // namespace zentrol
