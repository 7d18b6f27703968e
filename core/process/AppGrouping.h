#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/process/ProcessRow.h"

namespace zentrol {

// One application bundle and the processes it owns.
struct AppGroup {
    int32_t id = 0;  // always negative, so never a pid
    std::string bundlePath;
    std::string name;
    std::optional<int32_t> mainPID;
    std::vector<ProcessRow> members;  // in input order; never empty

    friend bool operator==(const AppGroup&, const AppGroup&) = default;
};

// Which application bundle (a folder named "….app") owns each process.
struct AppGrouping {
    struct Result {
        std::vector<AppGroup> groups;  // by bundle path, ascending
        std::vector<ProcessRow> ungrouped;  // in input order
    };

    static Result groups(const std::vector<ProcessRow>& rows);

    // The outermost "….app" folder of an absolute path.
    static std::optional<std::string> bundlePath(std::string_view executablePath);
    // "Foo Helper (Renderer)" → "Foo".
    static std::optional<std::string> helperBaseName(std::string_view processName);
    // FNV-1a of the path, complemented, with bits 31 and 0 set.
    static int32_t groupID(std::string_view bundlePath);
    static std::string displayName(const std::string& bundlePath,
                                   const std::unordered_map<std::string, const ProcessRow*>& mainRows);
};

}  // namespace zentrol
