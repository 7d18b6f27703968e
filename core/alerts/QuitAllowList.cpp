#include "core/alerts/QuitAllowList.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/common/JsonText.h"
#include "core/common/Collation.h"
#include "core/common/UnicodeText.h"

namespace zentrol {
namespace {

// Appends `name` unless it is empty, already there or the list is full.
void insert(std::vector<std::string>& apps, std::string_view name)
{
    const std::string trimmed = std::string(UnicodeText::trimmed(name, UnicodeText::Trim::whitespaceAndNewlines));
    if (trimmed.empty() || apps.size() >= QuitAllowList::maxCount) return;
    const std::string key = QuitAllowList::matchKey(trimmed);
    if (!key.empty() &&
        std::any_of(apps.begin(), apps.end(), [&](const std::string& app) { return QuitAllowList::matchKey(app) == key; }))
        return;
    apps.push_back(UnicodeText::characterPrefix(trimmed, QuitAllowList::maxLength));
    std::stable_sort(apps.begin(), apps.end(), [](const std::string& a, const std::string& b) {
        return Collation::localizedCaseInsensitiveCompare(a, b) < 0;
    });
}

}  // namespace

std::string QuitAllowList::matchKey(std::string_view name)
{
    return UnicodeText::folded(std::string(UnicodeText::trimmed(name, UnicodeText::Trim::whitespaceAndNewlines)));
}

std::vector<std::string> QuitAllowList::normalized(const std::vector<std::string>& names)
{
    std::vector<std::string> apps;
    for (const auto& name : names) insert(apps, name);
    return apps;
}

void QuitAllowList::add(std::string_view name) { insert(apps, name); }

void QuitAllowList::remove(std::string_view name)
{
    const std::string key = matchKey(name);
    std::erase_if(apps, [&](const std::string& app) { return matchKey(app) == key; });
}

bool QuitAllowList::contains(std::string_view name) const
{
    const std::string key = matchKey(name);
    return !key.empty() && std::any_of(apps.begin(), apps.end(), [&](const std::string& app) { return matchKey(app) == key; });
}

nlohmann::json QuitAllowList::toJSON() const { return {{"apps", apps}}; }

std::optional<QuitAllowList> QuitAllowList::fromJSON(const nlohmann::json& object)
{
    const auto* names = JsonText::member(object, "apps");
    if (!names || !names->is_array()) return std::nullopt;
    QuitAllowList list;
    for (const auto& name : *names) {
        if (!name.is_string()) return std::nullopt;
        list.apps.push_back(name.get<std::string>());
    }
    return list;
}

std::optional<std::string> QuitAllowList::encoded() const { return JsonText::dump(toJSON()); }

QuitAllowList QuitAllowList::decode(std::optional<std::string_view> data)
{
    if (!data) return {};
    const auto json = JsonText::parse(*data);
    const auto* names = json ? JsonText::member(*json, "apps") : nullptr;
    if (!names || !names->is_array()) return {};
    std::vector<std::string> found;
    for (const auto& name : *names)
        if (name.is_string()) found.push_back(name.get<std::string>());
    return QuitAllowList(found);
}

}  // namespace zentrol
