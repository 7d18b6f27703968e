#include <gtest/gtest.h>

#include "core/process/ProcessSorter.h"
#include "core/process/ProcessTree.h"
#include "tests/core/process/TestRows.h"

namespace zentrol {
namespace {

using test::RowBuilder;

const ProcessRowOrdering byPID = [](const ProcessRow& a, const ProcessRow& b) { return a.sample.pid < b.sample.pid; };

// The forest as text: "pid(child child) pid", so a test states the whole shape.
std::string shape(const std::vector<ProcessNode>& forest)
{
    std::string out;
    std::vector<std::pair<const ProcessNode*, bool>> stack;  // (node, closing)
    for (auto it = forest.rbegin(); it != forest.rend(); ++it) stack.push_back({&*it, false});
    while (!stack.empty()) {
        auto [node, closing] = stack.back();
        stack.pop_back();
        if (closing) {
            out += ")";
            continue;
        }
        if (!out.empty() && out.back() != '(') out += " ";
        out += std::to_string(node->id());
        if (node->children) {
            EXPECT_FALSE(node->children->empty()) << "children are absent, never empty";
            out += "(";
            stack.push_back({node, true});
            for (auto it = node->children->rbegin(); it != node->children->rend(); ++it) stack.push_back({&*it, false});
        }
    }
    return out;
}

TEST(ProcessTree, Shapes)
{
    const struct {
        const char* name;
        std::vector<ProcessRow> rows;
        const char* expected;
    } cases[] = {
        {"empty", {}, ""},
        {"pid 0 is its own parent", {RowBuilder(50, "", 1), RowBuilder(1, "", 0), RowBuilder(0, "", 0)}, "0(1(50))"},
        {"launchd without pid 0", {RowBuilder(50, "", 1), RowBuilder(1, "", 0)}, "1(50)"},
        {"unknown parent and self parent", {RowBuilder(7, "", 99), RowBuilder(5, "", 5)}, "5 7"},
        {"parent loop after ordinary roots", {RowBuilder(301, "", 300), RowBuilder(300, "", 301), RowBuilder(1, "", 0)}, "1 300(301)"},
        {"siblings sorted", {RowBuilder(1, "", 0), RowBuilder(30, "", 1), RowBuilder(10, "", 1), RowBuilder(20, "", 1)}, "1(10 20 30)"},
    };
    for (const auto& c : cases) EXPECT_EQ(shape(ProcessTree::build(c.rows, byPID)), c.expected) << c.name;
}

TEST(ProcessTree, LaterDuplicateWins)
{
    const auto forest = ProcessTree::build({RowBuilder(5, "old"), RowBuilder(5, "new")}, byPID);
    ASSERT_EQ(forest.size(), 1u);
    EXPECT_EQ(forest[0].row.sample.name, "new");
}

TEST(ProcessTree, DeepChainsNeedNoCallDepth)
{
    std::vector<ProcessRow> rows;
    for (int32_t pid = 1; pid <= 100'000; ++pid) rows.push_back(RowBuilder(pid, "", pid - 1));
    auto forest = ProcessTree::build(rows, byPID);
    ASSERT_EQ(forest.size(), 1u);
    EXPECT_EQ(forest[0].nodeCount(), 100'000);
    EXPECT_EQ(ProcessTree::flatten(forest).back().depth, 99'999);
    EXPECT_EQ(ProcessTree::filter(forest, [](const ProcessRow& r) { return r.sample.pid == 100'000; })[0].nodeCount(), 100'000);
    EXPECT_EQ(ProcessTree::ancestorPIDs(100'000, rows).size(), 100'000u);
    const auto copy = forest;
    EXPECT_EQ(copy, forest);
    EXPECT_NE(copy, ProcessTree::build(std::vector<ProcessRow>(rows.begin(), rows.end() - 1), byPID));
}

TEST(ProcessTree, FilterKeepsAncestorsOfMatches)
{
    const auto forest = ProcessTree::build({RowBuilder(1, "", 0), RowBuilder(10, "", 1), RowBuilder(11, "", 10), RowBuilder(100, "", 10)}, byPID);
    const auto only = [&](int32_t pid) {
        int calls = 0;
        auto kept = ProcessTree::filter(forest, [&](const ProcessRow& r) { return ++calls, r.sample.pid == pid; });
        EXPECT_EQ(calls, 4) << "the test runs once per node";
        return shape(kept);
    };
    EXPECT_EQ(only(100), "1(10(100))");
    EXPECT_EQ(only(10), "1(10)");
    EXPECT_EQ(only(42), "");
    EXPECT_TRUE(ProcessTree::filter({}, [](const ProcessRow&) { return true; }).empty());
}

TEST(ProcessTree, FlattenListsExpandedNodesOnly)
{
    const auto forest = ProcessTree::build({RowBuilder(1, "A", 0), RowBuilder(2, "B", 1), RowBuilder(3, "C", 1), RowBuilder(4, "D", 0)}, byPID);
    std::vector<int32_t> asked;
    const auto lines = ProcessTree::flatten(forest, [&](const ProcessNode& n) { return asked.push_back(n.id()), n.id() == 1; });
    std::vector<std::pair<int32_t, int>> got;
    for (const auto& l : lines) got.push_back({l.node->id(), l.depth});
    EXPECT_EQ(got, (std::vector<std::pair<int32_t, int>>{{1, 0}, {2, 1}, {3, 1}, {4, 0}}));
    EXPECT_EQ(asked, std::vector<int32_t>{1}) << "only nodes with children are asked";
    EXPECT_EQ(ProcessTree::flatten(forest, [](const ProcessNode&) { return false; }).size(), 2u);
    EXPECT_EQ(test::pids(ProcessTree::rows(forest)), (std::vector<int32_t>{1, 2, 3, 4}));
}

TEST(ProcessTree, Ancestry)
{
    const std::vector<ProcessRow> rows{RowBuilder(1, "", 0), RowBuilder(10, "", 1), RowBuilder(50, "", 10),
                                       RowBuilder(300, "", 301), RowBuilder(301, "", 300)};
    EXPECT_EQ(ProcessTree::ancestorPIDs(50, rows), (std::vector<int32_t>{1, 10, 50}));
    EXPECT_TRUE(ProcessTree::ancestorPIDs(77, rows).empty());
    EXPECT_EQ(ProcessTree::ancestorPIDs(300, rows), (std::vector<int32_t>{301, 300}));
}

TEST(ProcessTree, SortedByTheListOrdering)
{
    const auto byCPU = ProcessSorter::ordering(ProcessSortKey::cpu, false, ProcessSortContext::empty());
    const auto forest = ProcessTree::build({RowBuilder(1, "", 0).cpu(1), RowBuilder(2, "", 1).cpu(5), RowBuilder(3, "", 1).cpu(9),
                                            RowBuilder(4, "", 0).cpu(std::nullopt)},
                                           byCPU);
    EXPECT_EQ(shape(forest), "1(3 2) 4");
}

}  // namespace
}  // namespace zentrol
