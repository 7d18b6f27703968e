#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "core/common/Collation.h"
#include "core/common/UnicodeText.h"
#include "core/process/ProcessFilter.h"
#include "core/process/ProcessSorter.h"
#include "tests/core/process/TestRows.h"

namespace zentrol {
namespace {

using K = ProcessSortKey;
using test::pids;
using test::RowBuilder;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

std::vector<int32_t> sortedPIDs(std::vector<ProcessRow> rows, K key, bool ascending)
{
    return pids(ProcessSorter::sorted(std::move(rows), key, ascending));
}

TEST(ProcessSorter, MissingReadingsSortFirstAscendingAndLastDescending)
{
    const std::vector<ProcessRow> rows{RowBuilder(3).cpu(5), RowBuilder(2).cpu(std::nullopt), RowBuilder(1).cpu(std::nullopt),
                                       RowBuilder(4).cpu(0)};
    EXPECT_EQ(sortedPIDs(rows, K::cpu, true), (std::vector<int32_t>{1, 2, 4, 3}));
    EXPECT_EQ(sortedPIDs(rows, K::cpu, false), (std::vector<int32_t>{3, 4, 2, 1}));
}

TEST(ProcessSorter, NotANumberSortsAsMissing)
{
    const std::vector<ProcessRow> rows{RowBuilder(1).cpu(5), RowBuilder(2).cpu(nan), RowBuilder(3).cpu(std::nullopt),
                                       RowBuilder(4).cpu(1), RowBuilder(5).cpu(nan)};
    EXPECT_EQ(sortedPIDs(rows, K::cpu, true), (std::vector<int32_t>{2, 3, 5, 4, 1}));
    EXPECT_EQ(sortedPIDs(rows, K::cpu, false), (std::vector<int32_t>{1, 4, 5, 3, 2}));
}

// Every key and direction must be a strict weak order, or sorting is undefined.
TEST(ProcessSorter, EveryOrderingIsStrictWeakEvenWithNaN)
{
    std::vector<ProcessRow> rows;
    const std::optional<double> values[] = {std::nullopt, nan, -1.0, 0.0, 3.0, std::numeric_limits<double>::infinity()};
    int32_t pid = 1;
    for (const auto& a : values)
        for (const auto& b : {std::optional<double>(), std::optional<double>(nan), std::optional<double>(2.0)}) {
            RowBuilder r(pid, pid % 2 ? "item 10" : "Item 9");
            r.cpu(a).energy(b);
            if (a) r.rates({*a, b.value_or(0), *a, 1}).started(*a);
            rows.push_back(r);
            ++pid;
        }
    ProcessSortContext context;
    context.network = {{1, {nan, 1}}, {2, {4, nan}}, {3, {1, 1}}};
    context.kinds = {{1, ProcessKind{true, true, true}}, {2, ProcessKind{}}};
    for (K key : EnumCases<K>::all)
        for (bool ascending : {true, false}) {
            const auto less = [&](const ProcessRow& x, const ProcessRow& y) {
                return ProcessSorter::areInIncreasingOrder(x, y, key, ascending, context);
            };
            for (const auto& x : rows) {
                ASSERT_FALSE(less(x, x)) << rawValue(key);
                for (const auto& y : rows) {
                    ASSERT_FALSE(less(x, y) && less(y, x)) << rawValue(key);
                    for (const auto& z : rows) {
                        ASSERT_TRUE(!(less(x, y) && less(y, z)) || less(x, z)) << rawValue(key);
                    }
                }
            }
            std::vector<ProcessRow> copy = rows;
            ProcessSorter::sortRows(copy, key, ascending, context);
            EXPECT_TRUE(std::is_sorted(copy.begin(), copy.end(), less)) << rawValue(key);
        }
}

TEST(ProcessSorter, TextsIgnoreCaseAndCompareNumbersByValue)
{
    const std::vector<ProcessRow> rows{RowBuilder(1, "item 10"), RowBuilder(2, "Item 2"), RowBuilder(5, "beta"),
                                       RowBuilder(4, "BETA"), RowBuilder(3, "alpha")};
    EXPECT_EQ(sortedPIDs(rows, K::name, true), (std::vector<int32_t>{3, 4, 5, 2, 1}));
    EXPECT_EQ(sortedPIDs(rows, K::name, false), (std::vector<int32_t>{1, 2, 5, 4, 3}));
    for (const auto& a : rows)
        for (const auto& b : rows)
            EXPECT_EQ(ProcessSorter::compare(a, b, K::name, ProcessSortContext::empty()) < 0,
                      Collation::naturalSortKey(a.sample.name) < Collation::naturalSortKey(b.sample.name))
                << a.sample.name << " vs " << b.sample.name;
    EXPECT_EQ(sortedPIDs({RowBuilder(1).path("/b"), RowBuilder(2)}, K::path, true), (std::vector<int32_t>{2, 1}))
        << "a missing path is the empty text";
}

TEST(ProcessSorter, MemoryUsesFootprintFirst)
{
    const std::vector<ProcessRow> rows{RowBuilder(1).footprint(1ull << 30).resident(3ull << 30), RowBuilder(2).resident(2ull << 30),
                                       RowBuilder(3)};
    EXPECT_EQ(sortedPIDs(rows, K::memory, true), (std::vector<int32_t>{3, 1, 2}));
}

TEST(ProcessSorter, MissingStartIsTheOldest)
{
    const std::vector<ProcessRow> rows{RowBuilder(1).started(100), RowBuilder(2), RowBuilder(3).started(-1e300)};
    EXPECT_EQ(sortedPIDs(rows, K::started, true), (std::vector<int32_t>{2, 3, 1}));
    EXPECT_EQ(sortedPIDs(rows, K::started, false), (std::vector<int32_t>{1, 3, 2}));
}

TEST(ProcessSorter, ContextKeys)
{
    const std::vector<ProcessRow> rows{RowBuilder(4), RowBuilder(3), RowBuilder(2), RowBuilder(1)};
    EXPECT_EQ(sortedPIDs(rows, K::networkIn, false), (std::vector<int32_t>{4, 3, 2, 1})) << "no rates: by pid";
    EXPECT_EQ(sortedPIDs(rows, K::kind, true), (std::vector<int32_t>{1, 2, 3, 4}));

    ProcessSortContext context;
    context.network = {{1, {10, 0}}, {3, {5, 0}}};
    context.kinds = {{1, ProcessKind{}}, {2, ProcessKind{true, false, true}}, {3, ProcessKind{true, true, true}}};
    const auto order = [&](K key, bool ascending) {
        std::vector<ProcessRow> copy = rows;
        ProcessSorter::sortRows(copy, key, ascending, context);
        return pids(copy);
    };
    EXPECT_EQ(order(K::networkIn, true), (std::vector<int32_t>{2, 4, 3, 1})) << "no entry counts as -1";
    EXPECT_EQ(order(K::kind, true), (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(context.kindRank(2), 3);
    EXPECT_EQ(context.kindRank(9), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(context.networkOut(9), -1);
}

TEST(ProcessSorter, TopByCPU)
{
    const std::vector<ProcessRow> rows{RowBuilder(10).cpu(5), RowBuilder(11).cpu(std::nullopt), RowBuilder(12).cpu(50),
                                       RowBuilder(13).cpu(50), RowBuilder(14).cpu(1)};
    EXPECT_EQ(pids(ProcessSorter::topByCPU(rows, 3)), (std::vector<int32_t>{13, 12, 10}));
    EXPECT_TRUE(ProcessSorter::topByCPU(rows, 0).empty());
    EXPECT_EQ(ProcessSorter::topByCPU(rows, 10).size(), 4u);
}

TEST(ProcessSorter, KeysAndDefaultDirections)
{
    EXPECT_EQ(EnumCases<K>::all.size(), 15u);
    EXPECT_EQ(fromRawValue<K>("diskWrite"), K::diskWrite);
    EXPECT_FALSE(fromRawValue<K>("Name"));
    for (K key : EnumCases<K>::all)
        EXPECT_EQ(defaultAscending(key), key == K::name || key == K::pid || key == K::user || key == K::path || key == K::kind);
}

TEST(ProcessListSummary, CountsProcessesAtAnyDepthButNotAppLines)
{
    std::vector<ProcessNode> nodes;
    nodes.push_back({RowBuilder(-5), std::vector<ProcessNode>{{RowBuilder(1).denied().threads(4), std::nullopt, std::nullopt},
                                                              {RowBuilder(2), std::nullopt, std::nullopt}},
                     AppGroupInfo{"/A.app", 1, 2}});
    nodes.push_back({RowBuilder(3).threads(7), std::nullopt, std::nullopt});
    EXPECT_EQ(ProcessListSummary::count(nodes, [](const ProcessNode&) { return true; }), (ProcessListSummary{3, 11, 1}));
    EXPECT_EQ(ProcessListSummary::count(nodes, [](const ProcessNode& n) { return n.id() != 1; }), (ProcessListSummary{2, 7, 0}));
}

}  // namespace
}  // namespace zentrol

namespace zentrol {
namespace {

std::vector<std::pair<int32_t, int>> lines(const std::vector<ProcessNode>& forest)
{
    std::vector<std::pair<int32_t, int>> out;
    for (const auto& line : ProcessTree::flatten(forest)) out.push_back({line.node->id(), line.depth});
    return out;
}

// The key-ranked forms of the tree and the apps list must give exactly what
// the plain ordering gives (compared by shape: rows with NaN never equal).
TEST(ProcessSorter, RankedFormsMatchTheOrdering)
{
    std::vector<ProcessRow> rows;
    const char* names[] = {"item 10", "Item 9", "beta", "BETA", "Café", "cafe", "z"};
    for (int32_t i = 0; i < 60; ++i) {
        RowBuilder r(100 + i, names[i % 7], i < 3 ? 0 : 100 + (i * 37) % i);
        r.user(static_cast<uint32_t>(i % 3), i % 2 ? "root" : "me");
        if (i % 4) r.cpu(i % 5 == 0 ? nan : (i % 6) * 1.5).rates({double(i % 3), 1, double(i % 4), 0});
        if (i % 9) r.path(i % 2 ? "/Applications/Foo.app/Contents/MacOS/Foo" : "/usr/bin/x" + std::to_string(i % 4));
        if (i % 5) r.started(1000 + i % 8).resident(uint64_t(i % 4) << 20);
        rows.push_back(r);
    }
    rows.push_back(RowBuilder(105, "duplicate pid", 100));
    ProcessSortContext context;
    context.network = {{101, {5, 1}}, {102, {nan, 2}}};
    context.kinds = {{103, ProcessKind{true, true, false}}};
    const ProcessFilter filter("", ProcessScope::all, 0);
    AppGrouping::DesktopApps desktop;
    desktop.windowOwners = {110};
    for (K key : EnumCases<K>::all)
        for (bool ascending : {true, false}) {
            const auto ordering = ProcessSorter::ordering(key, ascending, context);
            const auto ranked = ProcessTree::build(rows, key, ascending, context);
            const auto plain = ProcessTree::build(rows, ordering);
            EXPECT_EQ(lines(ranked), lines(plain)) << rawValue(key);
            const auto keeping = [](const ProcessRow& r) { return r.sample.pid % 4 == 0; };
            EXPECT_EQ(lines(ProcessTree::build(rows, key, ascending, context, keeping)), lines(ProcessTree::filter(plain, keeping)))
                << rawValue(key);
            const auto profile = AppGrouping::Profile::linuxProfile();
            const auto rankedApps = AppGrouping::appNodes(rows, filter, key, ascending, context, profile, desktop);
            const auto plainApps = AppGrouping::appNodes(rows, filter, ordering, profile, desktop);
            EXPECT_EQ(lines(rankedApps), lines(plainApps)) << rawValue(key);
        }
}

}  // namespace
}  // namespace zentrol
