#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/process/CodeSignatureSummary.h"

namespace zentrol {

// Tells how a program file is signed. Never fails: what went wrong is the
// summary's status. Safe to call from several threads at once.
class CodeSignatureReader {
public:
    virtual ~CodeSignatureReader() = default;
    virtual CodeSignatureSummary read(const std::string& path) = 0;
};

}  // namespace zentrol
