#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/common/PlistValue.h"

namespace zentrol {

// Who signed a program and how, reduced from the code-signing service's
// loose dictionary to what the inspector shows.
struct CodeSignatureSummary {
    enum class Status {
        signed_,    // with an identity
        adHoc,      // signed without an identity
        unsigned_,
        unreadable,  // the signature could not be examined at all
        invalid      // signed, but the file no longer matches its signature
    };

    static constexpr uint32_t adHocFlag = 0x2;
    static constexpr uint32_t runtimeFlag = 0x10000;

    Status status = Status::unreadable;
    std::optional<std::string> identifier;
    std::optional<std::string> teamID;
    std::optional<std::string> authority;  // subject summary of the leaf certificate
    bool hardenedRuntime = false;
    bool sandboxed = false;
    bool isPlatformBinary = false;
    std::vector<std::string> entitlementKeys;  // sorted

    // A signed program's summary from what the code-signing service reported:
    // the flags word (absent counts as 0), the certificate summaries leaf
    // first, and the entitlements when the program claims any.
    static CodeSignatureSummary fromSigningInformation(std::string identifier, std::optional<uint32_t> flags,
                                                       std::optional<std::string> teamID,
                                                       const std::vector<std::string>& certificateSummaries,
                                                       const std::optional<PlistValue::Dictionary>& entitlements,
                                                       bool isPlatformBinary);

    // One line for the inspector's signature row and for reports.
    std::string headline() const;
    // What the list's "is:unsigned" word matches: no identity that holds.
    // An unreadable file counts as not unsigned.
    bool countsAsUnsigned() const
    {
        return status == Status::adHoc || status == Status::unsigned_ || status == Status::invalid;
    }

    friend bool operator==(const CodeSignatureSummary&, const CodeSignatureSummary&) = default;
};

// One entitlement as shown: its key and, for well-known ones, a plain title.
struct EntitlementInfo {
    std::string key;
    std::optional<std::string> title;

    const std::string& id() const { return key; }
    friend bool operator==(const EntitlementInfo&, const EntitlementInfo&) = default;
};

struct EntitlementCatalog {
    static std::optional<std::string> title(std::string_view key);
    // Each key once; titled ones first by title, then the rest by key.
    static std::vector<EntitlementInfo> describe(const std::vector<std::string>& keys);
};

}  // namespace zentrol
