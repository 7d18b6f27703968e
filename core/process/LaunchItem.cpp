#include "core/process/LaunchItem.h"

#include "core/common/AsciiText.h"
#include "core/common/PathText.h"
#include "core/common/UnicodeText.h"

namespace zentrol {
namespace {

struct DomainInfo {
    std::string_view title;
    std::string_view path;
    bool isDaemon;
};

constexpr std::array<DomainInfo, 5> domains{{
    {"My Launch Agents", "~/Library/LaunchAgents", false},
    {"Launch Agents", "/Library/LaunchAgents", false},
    {"Launch Daemons", "/Library/LaunchDaemons", true},
    {"Apple Agents", "/System/Library/LaunchAgents", false},
    {"Apple Daemons", "/System/Library/LaunchDaemons", true},
}};

const DomainInfo& infoOf(LaunchItemDomain domain) { return domains[static_cast<size_t>(domain)]; }

const PlistValue* member(const PlistValue::Dictionary& plist, const char* key)
{
    const auto it = plist.find(key);
    return it == plist.end() ? nullptr : &it->second;
}

std::optional<std::string> text(const PlistValue::Dictionary& plist, const char* key)
{
    const PlistValue* value = member(plist, key);
    if (!value || !value->asString()) return std::nullopt;
    return *value->asString();
}

bool flag(const PlistValue::Dictionary& plist, const char* key)
{
    const PlistValue* value = member(plist, key);
    return value && value->asBool().value_or(false);
}

std::vector<std::string> texts(const PlistValue* array)
{
    std::vector<std::string> result;
    if (!array || !array->asArray()) return result;
    for (const auto& element : *array->asArray())
        if (const auto* s = element.asString()) result.push_back(*s);
    return result;
}

}  // namespace

std::string_view title(LaunchItemDomain domain) { return infoOf(domain).title; }
std::string_view path(LaunchItemDomain domain) { return infoOf(domain).path; }
bool isDaemon(LaunchItemDomain domain) { return infoOf(domain).isDaemon; }

std::string directory(LaunchItemDomain domain, std::string_view home)
{
    const std::string_view folder = path(domain);
    if (folder.starts_with("~")) return std::string(home) + std::string(folder.substr(1));
    return std::string(folder);
}

std::optional<LaunchItem> LaunchItem::parse(std::string_view plistData, std::string plistPath, LaunchItemDomain domain)
{
    const auto plist = PlistValue::parse(plistData);
    if (!plist || !plist->asDictionary()) return std::nullopt;
    return parse(*plist->asDictionary(), std::move(plistPath), domain);
}

std::optional<LaunchItem> LaunchItem::parse(const PlistValue::Dictionary& plist, std::string plistPath,
                                            LaunchItemDomain domain)
{
    LaunchItem item;
    item.label = text(plist, "Label").value_or(PathText::fileNameWithoutExtension(plistPath));
    if (item.label.empty()) return std::nullopt;
    item.plistPath = std::move(plistPath);
    item.domain = domain;
    item.arguments = texts(member(plist, "ProgramArguments"));
    if (auto program = text(plist, "Program")) item.program = std::move(program);
    else if (!item.arguments.empty()) item.program = item.arguments.front();
    else item.program = text(plist, "BundleProgram");

    if (const PlistValue* keepAlive = member(plist, "KeepAlive")) {
        // A dictionary holds launchd's keep-alive conditions.
        item.keepAlive = keepAlive->asBool().value_or(keepAlive->asDictionary() != nullptr);
    }
    if (const PlistValue* bundles = member(plist, "AssociatedBundleIdentifiers")) {
        if (const auto* single = bundles->asString()) item.associatedBundleIDs = {*single};
        else item.associatedBundleIDs = texts(bundles);
    }
    item.runAtLoad = flag(plist, "RunAtLoad");
    item.disabledInPlist = flag(plist, "Disabled");
    return item;
}

std::optional<std::string> LaunchItem::programName() const
{
    if (!program) return std::nullopt;
    return std::string(PathText::lastComponent(*program));
}

bool LaunchItem::matches(std::string_view query) const
{
    const std::string_view needle = AsciiText::trimmed(query);
    if (needle.empty()) return true;
    const std::string folded = UnicodeText::folded(needle);
    const auto has = [&](std::string_view text) { return UnicodeText::folded(text).find(folded) != std::string::npos; };
    if (has(label) || (program && has(*program)) || has(plistPath)) return true;
    for (const auto& bundleID : associatedBundleIDs)
        if (has(bundleID)) return true;
    return false;
}

}  // namespace zentrol
