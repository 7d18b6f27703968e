// Which tool serves a snapshot of the sockets, with tools answered from a
// table: nettop first, lsof when nettop fails, nothing when both fail.
#include <gtest/gtest.h>

#include "services/ConnectionsReader.h"
#include "tests/support/TableToolRunner.h"
#include "core/network/LsofConnectionParser.h"
#include "core/network/NettopConnectionParser.h"

namespace zentrol {
namespace {

const ToolTable tools("/tools");
const std::string nettop = "/tools/nettop";
const std::string lsof = "/usr/bin/lsof";

const char* lsofOutput = "p4242\ncpython3\nf3\ntIPv4\nPTCP\nn127.0.0.1:8000->127.0.0.1:51000\nTST=ESTABLISHED\n";

ToolResult exited(int code, std::string out, std::string error = {})
{
    ToolResult r;
    r.status = ToolResult::Status::exited;
    r.exitCode = code;
    r.standardOutput = std::move(out);
    r.standardError = std::move(error);
    return r;
}

struct Case {
    const char* name;
    std::optional<ToolResult> nettopResult;  // none: nettop does not start
    std::optional<ToolResult> lsofResult;    // none: lsof does not start
    bool lsofOnly;
    std::optional<ConnectionsSource> expected;  // none: no snapshot
    size_t expectedCount;
    bool nettopRuns;
};

TEST(ConnectionsReader, ChoosesTheToolThatAnswered)
{
    ToolResult timedOut;
    timedOut.status = ToolResult::Status::timedOut;
    timedOut.signal = 15;
    const std::vector<Case> cases = {
        {"nettop with no sockets is a snapshot", exited(0, ""), exited(0, lsofOutput), false, ConnectionsSource::nettop, 0, true},
        {"nettop failing falls back to lsof", exited(1, "garbage"), exited(0, lsofOutput), false, ConnectionsSource::lsof, 1, true},
        {"nettop past its time-out falls back", timedOut, exited(0, lsofOutput), false, ConnectionsSource::lsof, 1, true},
        {"nettop missing falls back", std::nullopt, exited(0, lsofOutput), false, ConnectionsSource::lsof, 1, true},
        {"lsof exiting 1 with output still counts", std::nullopt, exited(1, lsofOutput), false, ConnectionsSource::lsof, 1, true},
        // What lsof does on a machine with no internet socket at all.
        {"lsof exiting 1 silently is a machine without sockets", std::nullopt, exited(1, ""), false, ConnectionsSource::lsof, 0, true},
        {"lsof exiting 1 with only an error gives nothing", std::nullopt,
         exited(1, "", "lsof: WARNING: can't stat() proc file system\n"), false, std::nullopt, 0, true},
        {"lsof exiting 2 without output gives nothing", std::nullopt, exited(2, ""), false, std::nullopt, 0, true},
        {"both missing gives nothing", std::nullopt, std::nullopt, false, std::nullopt, 0, true},
        {"lsof only never starts nettop", exited(0, ""), exited(0, lsofOutput), true, ConnectionsSource::lsof, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TableToolRunner runner;
        if (c.nettopResult) runner.results[runner.key(nettop, NettopConnectionParser::arguments())] = *c.nettopResult;
        if (c.lsofResult) runner.results[runner.key(lsof, LsofConnectionParser::arguments())] = *c.lsofResult;
        ConnectionsReader reader(runner, tools);
        const auto snapshot = reader.read(c.lsofOnly);
        ASSERT_EQ(snapshot.has_value(), c.expected.has_value());
        if (snapshot) {
            EXPECT_EQ(snapshot->source, *c.expected);
            EXPECT_EQ(snapshot->connections.size(), c.expectedCount);
        }
        const bool ranNettop = !runner.ran.empty() && runner.ran.front().rfind(nettop, 0) == 0;
        EXPECT_EQ(ranNettop, c.nettopRuns);
    }
}

TEST(ConnectionsReader, GivesEachToolItsOwnTimeOut)
{
    struct Recording final : ToolRunner {
        std::vector<ToolRequest> requests;
        ToolResult run(const ToolRequest& r) override
        {
            requests.push_back(r);
            return {};
        }
    } runner;
    ConnectionsReader reader(runner, tools);
    EXPECT_FALSE(reader.read(false).has_value());
    ASSERT_EQ(runner.requests.size(), 2u);
    EXPECT_EQ(runner.requests[0].timeoutSeconds, 4);
    EXPECT_EQ(runner.requests[1].timeoutSeconds, 6);
}

}  // namespace
}  // namespace zentrol
