#include "core/process/BundleVersionInfo.h"

namespace zentrol {
namespace {

std::optional<std::string> text(const PlistValue::Dictionary& dictionary, const char* key)
{
    const auto it = dictionary.find(key);
    if (it == dictionary.end() || !it->second.asString()) return std::nullopt;
    return *it->second.asString();
}

}  // namespace

BundleVersionInfo::BundleVersionInfo(std::optional<std::string> id, std::optional<std::string> version,
                                     std::optional<std::string> buildNumber)
    : identifier(std::move(id)), shortVersion(std::move(version)), build(std::move(buildNumber))
{
}

BundleVersionInfo::BundleVersionInfo(const PlistValue::Dictionary& infoDictionary)
    : identifier(text(infoDictionary, "CFBundleIdentifier")),
      shortVersion(text(infoDictionary, "CFBundleShortVersionString")),
      build(text(infoDictionary, "CFBundleVersion"))
{
}

std::optional<std::string> BundleVersionInfo::versionText() const
{
    if (!shortVersion) return build;
    if (build && !build->empty() && *build != *shortVersion) return *shortVersion + " (" + *build + ")";
    return shortVersion;
}

}  // namespace zentrol
