#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/common/Expected.h"
#include "zentrol/platform/UpdateFramework.h"

namespace zentrol {

// The update feed: an RSS document whose items carry the update's versions
// (in the namespace below, as elements or as attributes of the enclosure)
// and an enclosure with the archive's address, length and signature.
struct Appcast {
    static constexpr std::string_view namespaceURI = "https://halvora.com/xmlns/update-engine";

    // Items without a version or an archive address are left out. A document
    // with a DOCTYPE (entities) is refused, as is anything that is not XML.
    static Expected<std::vector<UpdateItem>, std::string> parse(std::string_view document);

    // Builds compared part by part: numbers by value, other text by bytes
    // ("2.10" after "2.9"); missing parts count as 0. Negative, 0, positive.
    static int compareVersions(std::string_view a, std::string_view b);

    // The newest item above `currentVersion`, except `skippedVersion`.
    static const UpdateItem* best(const std::vector<UpdateItem>& items, std::string_view currentVersion,
                                  std::string_view skippedVersion);
};

}  // namespace zentrol
