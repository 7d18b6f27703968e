#include "core/process/AppGrouping.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_set>

#include "core/common/TextSplit.h"
#include "core/common/UnicodeText.h"

namespace zentrol {
namespace {

std::vector<std::string_view> pathComponents(std::string_view path)
{
    return TextSplit::split(path, "/", TextSplit::Empty::drop);
}

bool endsWithApp(std::string_view lowered) { return lowered.ends_with(".app"); }

}  // namespace

std::optional<std::string> AppGrouping::bundlePath(std::string_view executablePath)
{
    if (!executablePath.starts_with('/')) return std::nullopt;
    std::string prefix;
    for (const auto component : pathComponents(executablePath)) {
        prefix += '/';
        prefix += component;
        if (component.size() >= 5 && endsWithApp(UnicodeText::lowercased(component))) return prefix;
    }
    return std::nullopt;
}

std::optional<std::string> AppGrouping::helperBaseName(std::string_view processName)
{
    std::string_view name = UnicodeText::trimmingHorizontalSpace(processName);
    if (name.ends_with(')')) {
        const size_t open = name.rfind(" (");
        if (open != std::string_view::npos) name = name.substr(0, open);
    }
    constexpr std::string_view helper = " Helper";
    if (name.size() <= helper.size() || !name.ends_with(helper)) return std::nullopt;
    const std::string_view base = UnicodeText::trimmingHorizontalSpace(name.substr(0, name.size() - helper.size()));
    if (base.empty()) return std::nullopt;
    return std::string(base);
}

int32_t AppGrouping::groupID(std::string_view bundlePath)
{
    uint32_t hash = 2166136261u;
    for (const char c : bundlePath) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return static_cast<int32_t>(~hash | 0x80000001u);
}

std::string AppGrouping::displayName(const std::string& bundlePath,
                                     const std::unordered_map<std::string, const ProcessRow*>& mainRows)
{
    if (const auto it = mainRows.find(bundlePath); it != mainRows.end()) return it->second->sample.name;
    const auto parts = pathComponents(bundlePath);
    std::string last = parts.empty() ? std::string() : std::string(parts.back());
    if (endsWithApp(UnicodeText::lowercased(last))) last.resize(last.size() - 4);
    return last;
}

AppGrouping::Result AppGrouping::groups(const std::vector<ProcessRow>& rows)
{
    std::unordered_map<int32_t, std::string> bundleOf;
    // 1. Bundles from paths.
    for (const auto& row : rows)
        if (row.sample.path)
            if (auto bundle = bundlePath(*row.sample.path)) bundleOf[row.sample.pid] = std::move(*bundle);
    // 2. XPC services take their responsible app's bundle.
    for (const auto& row : rows) {
        const auto& s = row.sample;
        if (bundleOf.contains(s.pid) || !s.path || s.path->find(".xpc/") == std::string::npos) continue;
        if (!s.responsiblePID || *s.responsiblePID == s.pid) continue;
        if (const auto it = bundleOf.find(*s.responsiblePID); it != bundleOf.end()) bundleOf[s.pid] = it->second;
    }
    // 3. The main executable of each bundle: the lowest pid directly in Contents/MacOS.
    std::unordered_map<std::string, const ProcessRow*> mainRows;
    for (const auto& row : rows) {
        const auto it = bundleOf.find(row.sample.pid);
        if (it == bundleOf.end() || !row.sample.path) continue;
        const std::string macOS = it->second + "/Contents/MacOS/";
        const std::string& path = *row.sample.path;
        if (!path.starts_with(macOS) || path.find('/', macOS.size()) != std::string::npos) continue;
        auto& main = mainRows[it->second];
        if (!main || row.sample.pid < main->sample.pid) main = &row;
    }
    // 4. Bundles by lower-cased name, the first path in order owning a name.
    std::set<std::string> bundles;
    for (const auto& [pid, bundle] : bundleOf) bundles.insert(bundle);
    std::unordered_map<std::string, std::string> bundleByName;
    for (const auto& bundle : bundles) bundleByName.try_emplace(UnicodeText::lowercased(displayName(bundle, mainRows)), bundle);
    // 5. Helpers by name.
    for (const auto& row : rows) {
        if (bundleOf.contains(row.sample.pid)) continue;
        const auto base = helperBaseName(row.sample.name);
        if (!base) continue;
        if (const auto it = bundleByName.find(UnicodeText::lowercased(*base)); it != bundleByName.end())
            bundleOf[row.sample.pid] = it->second;
    }
    // 6. Members.
    Result result;
    std::map<std::string, std::vector<ProcessRow>> members;
    for (const auto& row : rows) {
        const auto it = bundleOf.find(row.sample.pid);
        if (it == bundleOf.end()) result.ungrouped.push_back(row);
        else members[it->second].push_back(row);
    }
    // 7. Groups, with colliding ids stepped down.
    std::unordered_set<int32_t> used;
    for (auto& [bundle, rowsOfBundle] : members) {
        int32_t id = groupID(bundle);
        while (used.contains(id)) id = id == -2147483647 ? -1 : id - 1;
        used.insert(id);
        AppGroup group;
        group.id = id;
        group.bundlePath = bundle;
        group.name = displayName(bundle, mainRows);
        if (const auto it = mainRows.find(bundle); it != mainRows.end()) group.mainPID = it->second->sample.pid;
        group.members = std::move(rowsOfBundle);
        result.groups.push_back(std::move(group));
    }
    return result;
}

}  // namespace zentrol
