#include "services/ConnectionsReader.h"

#include "core/network/LsofConnectionParser.h"
#include "core/network/NettopConnectionParser.h"

namespace zentrol {

ConnectionsReader::ConnectionsReader(ToolRunner& runner, ToolTable tools) : runner_(runner), tools_(std::move(tools)) {}

std::optional<ConnectionsSnapshot> ConnectionsReader::read(bool lsofOnly)
{
    if (!lsofOnly) {
        ToolRequest request;
        request.path = nettopPath;
        request.arguments = NettopConnectionParser::arguments();
        request.timeoutSeconds = nettopTimeoutSeconds;
        const ToolResult result = runner_.run(tools_.resolve(request));
        if (result.succeeded())
            return ConnectionsSnapshot{ConnectionsSource::nettop, NettopConnectionParser::parse(result.standardOutput)};
    }
    ToolRequest request;
    request.path = lsofPath;
    request.arguments = LsofConnectionParser::arguments();
    request.timeoutSeconds = lsofTimeoutSeconds;
    const ToolResult result = runner_.run(tools_.resolve(request));
    if (result.status == ToolResult::Status::failedToStart) return std::nullopt;
    // lsof exits 1 when some file could not be listed; what it did list counts.
    // It also exits 1, silently, when there is no internet socket at all: that
    // is an empty machine, not a failure. A real failure says why on stderr.
    if (!result.succeeded() && result.standardOutput.empty()) {
        const bool nothingToList = result.status == ToolResult::Status::exited && result.exitCode == 1 &&
                                   result.standardError.empty();
        if (!nothingToList) return std::nullopt;
    }
    return ConnectionsSnapshot{ConnectionsSource::lsof, LsofConnectionParser::parse(result.standardOutput)};
}

}  // namespace zentrol
