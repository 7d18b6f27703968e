#pragma once

#include <string>

#include "zentrol/platform/ToolRunner.h"

namespace zentrol {

// Where the macOS tools that the core runs live here: stand-ins of ours in
// the bundle's Helpers/tools, or the Debian tool with its arguments
// rewritten where they mean something else.
class ToolTable {
public:
    explicit ToolTable(std::string toolsFolder);
    // The tools folder of the bundle this program runs from
    // (Contents/MacOS/… or Contents/Helpers/… → Contents/Helpers/tools).
    static ToolTable forThisProgram();

    const std::string& toolsFolder() const { return toolsFolder_; }
    // The request to run for a request that names a macOS tool; any other
    // request is returned unchanged.
    ToolRequest resolve(ToolRequest request) const;

private:
    std::string toolsFolder_;
};

}  // namespace zentrol
