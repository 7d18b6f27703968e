#pragma once

#include <map>
#include <vector>

#include "core/process/OpenFileEntry.h"

namespace zentrol {

struct OpenFileSummary {
    // Entries per kind; kinds without entries are absent.
    static std::map<OpenFileKind, int> counts(const std::vector<OpenFileEntry>& entries);
    // By kind (devices under /dev/ last), then description, then descriptor.
    static std::vector<OpenFileEntry> sorted(std::vector<OpenFileEntry> entries);
};

}  // namespace zentrol
