#include "core/process/CodeSignatureSummary.h"

#include <algorithm>
#include <array>
#include <set>
#include <utility>

#include "core/common/Collation.h"
#include "core/common/UnicodeText.h"

namespace zentrol {
namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 29> entitlementTitles{{
    {"com.apple.security.app-sandbox", "App Sandbox"},
    {"com.apple.security.device.camera", "Camera"},
    {"com.apple.security.device.microphone", "Microphone"},
    {"com.apple.security.device.audio-input", "Microphone"},
    {"com.apple.security.device.usb", "USB devices"},
    {"com.apple.security.device.bluetooth", "Bluetooth"},
    {"com.apple.security.network.client", "Outgoing network connections"},
    {"com.apple.security.network.server", "Incoming network connections"},
    {"com.apple.security.cs.allow-jit", "Just-in-time compilation (JIT)"},
    {"com.apple.security.cs.allow-unsigned-executable-memory", "Unsigned executable memory"},
    {"com.apple.security.cs.disable-library-validation", "Loads unsigned libraries"},
    {"com.apple.security.cs.allow-dyld-environment-variables", "DYLD environment variables"},
    {"com.apple.security.cs.debugger", "Debugger"},
    {"com.apple.security.get-task-allow", "Debuggable (get-task-allow)"},
    {"com.apple.security.automation.apple-events", "Controls other apps (Apple Events)"},
    {"com.apple.security.personal-information.location", "Location"},
    {"com.apple.security.personal-information.addressbook", "Contacts"},
    {"com.apple.security.personal-information.calendars", "Calendars"},
    {"com.apple.security.personal-information.photos-library", "Photos"},
    {"com.apple.security.files.user-selected.read-write", "Files you choose (read/write)"},
    {"com.apple.security.files.user-selected.read-only", "Files you choose (read-only)"},
    {"com.apple.security.files.downloads.read-write", "Downloads folder"},
    {"com.apple.security.files.all", "All files"},
    {"com.apple.security.print", "Printing"},
    {"com.apple.security.application-groups", "App Groups"},
    {"com.apple.developer.endpoint-security.client", "Endpoint Security"},
    {"com.apple.developer.networking.networkextension", "Network Extension"},
    {"com.apple.developer.system-extension.install", "Installs system extensions"},
    {"keychain-access-groups", "Keychain groups"},
}};

constexpr std::string_view sandboxKey = "com.apple.security.app-sandbox";

}  // namespace

CodeSignatureSummary CodeSignatureSummary::fromSigningInformation(
    std::string identifier, std::optional<uint32_t> flags, std::optional<std::string> teamID,
    const std::vector<std::string>& certificateSummaries, const std::optional<PlistValue::Dictionary>& entitlements,
    bool isPlatformBinary)
{
    const uint32_t word = flags.value_or(0);
    CodeSignatureSummary summary;
    summary.status = (word & adHocFlag) ? Status::adHoc : Status::signed_;
    summary.hardenedRuntime = (word & runtimeFlag) != 0;
    summary.identifier = std::move(identifier);
    summary.teamID = std::move(teamID);
    if (!certificateSummaries.empty()) summary.authority = certificateSummaries.front();
    summary.isPlatformBinary = isPlatformBinary;
    if (entitlements) {
        if (const auto it = entitlements->find(std::string(sandboxKey)); it != entitlements->end())
            summary.sandboxed = it->second.asBool().value_or(false);
        // By Unicode scalar values after canonical composition: for ASCII, byte order.
        std::vector<std::pair<std::string, std::string>> keys;
        keys.reserve(entitlements->size());
        for (const auto& [key, value] : *entitlements) keys.emplace_back(UnicodeText::nfc(key), key);
        std::sort(keys.begin(), keys.end());
        for (auto& [normalized, key] : keys) summary.entitlementKeys.push_back(std::move(key));
    }
    return summary;
}

std::string CodeSignatureSummary::headline() const
{
    switch (status) {
    case Status::invalid: return "Invalid signature (modified)";
    case Status::adHoc: return "Ad-hoc signed (no identity)";
    case Status::unsigned_: return "Not signed";
    case Status::unreadable: return "—";
    case Status::signed_:
        if (isPlatformBinary) return "Apple (platform binary)";
        return authority.value_or("Signed");
    }
    return "—";
}

std::optional<std::string> EntitlementCatalog::title(std::string_view key)
{
    for (const auto& [k, t] : entitlementTitles)
        if (k == key) return std::string(t);
    return std::nullopt;
}

std::vector<EntitlementInfo> EntitlementCatalog::describe(const std::vector<std::string>& keys)
{
    std::vector<EntitlementInfo> result;
    std::set<std::string_view> seen;
    for (const auto& key : keys)
        if (seen.insert(key).second) result.push_back({key, title(key)});
    std::sort(result.begin(), result.end(), [](const EntitlementInfo& a, const EntitlementInfo& b) {
        if (a.title.has_value() != b.title.has_value()) return a.title.has_value();
        if (a.title) {
            if (const int order = Collation::localizedCaseInsensitiveCompare(*a.title, *b.title)) return order < 0;
        } else if (const int order = Collation::localizedCaseInsensitiveCompare(a.key, b.key)) {
            return order < 0;
        }
        // Two keys with one title, or keys equal but for case: by key, so the order is fixed.
        return a.key < b.key;
    });
    return result;
}

}  // namespace zentrol
