#include "platform/linux/HwmonTree.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <filesystem>

#include "core/common/AtomicFile.h"

namespace zentrol {

namespace {

constexpr uint64_t attributeCap = 4096;

std::optional<int> numberAfter(std::string_view text, std::string_view prefix, std::string_view suffix)
{
    if (text.size() <= prefix.size() + suffix.size() || !text.starts_with(prefix) || !text.ends_with(suffix))
        return std::nullopt;
    const std::string_view digits = text.substr(prefix.size(), text.size() - prefix.size() - suffix.size());
    int n = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return n;
}

std::vector<std::pair<int, std::string>> numberedEntries(const std::string& folder, std::string_view prefix,
                                                         std::string_view suffix)
{
    std::vector<std::pair<int, std::string>> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (const auto n = numberAfter(name, prefix, suffix)) found.emplace_back(*n, entry.path().string());
    }
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace

std::vector<HwmonTree::Chip> HwmonTree::chips(const std::string& sysRoot)
{
    std::vector<Chip> chips;
    for (const auto& [n, path] : numberedEntries(sysRoot + "/class/hwmon", "hwmon", ""))
        chips.push_back({path, readLine(path + "/name").value_or("")});
    return chips;
}

std::vector<int> HwmonTree::indices(const std::string& chipPath, std::string_view prefix, std::string_view suffix)
{
    std::vector<int> out;
    for (const auto& [n, path] : numberedEntries(chipPath, prefix, suffix)) out.push_back(n);
    return out;
}

std::optional<std::string> HwmonTree::readLine(const std::string& path)
{
    const auto file = AtomicFile::read(path, attributeCap);
    if (!file) return std::nullopt;
    std::string_view text = file->bytes;
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return std::string(text);
}

std::optional<int64_t> HwmonTree::readInteger(const std::string& path)
{
    const auto line = readLine(path);
    if (!line) return std::nullopt;
    int64_t v = 0;
    const auto [end, ec] = std::from_chars(line->data(), line->data() + line->size(), v);
    if (ec != std::errc() || end != line->data() + line->size()) return std::nullopt;
    return v;
}

bool HwmonTree::writeInteger(const std::string& path, int64_t value)
{
    // Attribute files take a plain write; they cannot be replaced by rename.
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return false;
    const std::string text = std::to_string(value);
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return ::close(fd) == 0 && ok;
}

bool HwmonTree::exists(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

}  // namespace zentrol
