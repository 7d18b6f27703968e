#pragma once

#include <vector>

#include "core/process/OpenFileEntry.h"

namespace zentrol {

// A process's open descriptors as the inspector lists them.
struct OpenFileListing {
    std::vector<OpenFileEntry> entries;  // the first `limit` descriptors, in the list's order
    int total = 0;                       // every descriptor, before the limit
    friend bool operator==(const OpenFileListing&, const OpenFileListing&) = default;
};

}  // namespace zentrol
