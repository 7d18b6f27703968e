#pragma once

#include <map>
#include <string>
#include <vector>

#include "zentrol/platform/ToolRunner.h"

namespace zentrol::test {

// Answers tool runs from a table keyed by the program and its arguments;
// anything else fails to start.
class TableToolRunner final : public ToolRunner {
public:
    std::map<std::string, ToolResult> results;
    std::vector<std::string> ran;

    static std::string key(const std::string& path, const std::vector<std::string>& arguments)
    {
        std::string k = path;
        for (const auto& a : arguments) k += " " + a;
        return k;
    }
    void answer(const std::string& path, const std::vector<std::string>& arguments, std::string output)
    {
        ToolResult r;
        r.status = ToolResult::Status::exited;
        r.exitCode = 0;
        r.standardOutput = std::move(output);
        r.outputComplete = true;
        results[key(path, arguments)] = r;
    }
    ToolResult run(const ToolRequest& request) override
    {
        ran.push_back(key(request.path, request.arguments));
        const auto it = results.find(ran.back());
        return it == results.end() ? ToolResult{} : it->second;
    }
};

}  // namespace zentrol::test
