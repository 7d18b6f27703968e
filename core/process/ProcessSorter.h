#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/common/EnumRaw.h"
#include "core/process/ProcessSortKey.h"
#include "core/process/ProcessKind.h"
#include "core/process/ProcessRow.h"
#include "core/process/ProcessTree.h"
#include "core/process/ThroughputCalculator.h"

namespace zentrol {

// The direction a header click starts with: texts and pids ascending, figures descending.
bool defaultAscending(ProcessSortKey key);

// Facts that two keys read: per-process network rates and executable kinds.
struct ProcessSortContext {
    PidMap<Throughput> network;
    PidMap<ProcessKind> kinds;

    static const ProcessSortContext& empty();
    double networkIn(int32_t pid) const;
    double networkOut(int32_t pid) const;
    int64_t kindRank(int32_t pid) const;

    friend bool operator==(const ProcessSortContext&, const ProcessSortContext&) = default;
};

// Counts under the list: processes shown, their threads, and how many of
// them could not be read.
struct ProcessListSummary {
    int64_t shown = 0;
    int64_t threads = 0;
    int64_t restricted = 0;

    static ProcessListSummary count(const std::vector<ProcessNode>& nodes, const ProcessTree::NodeTest& test);
    // Counts one more process.
    void add(const ProcessRow& row);
    friend bool operator==(const ProcessListSummary&, const ProcessListSummary&) = default;
};

// The orderings of process rows. Every key with its direction is a strict
// weak order: a reading that is not a number sorts as a missing one, and the
// pid breaks ties, so descending is exactly ascending reversed.
struct ProcessSorter {
    // -1, 0 or +1 of a against b for the key alone.
    static int compare(const ProcessRow& a, const ProcessRow& b, ProcessSortKey key, const ProcessSortContext& context);
    static bool areInIncreasingOrder(const ProcessRow& a, const ProcessRow& b, ProcessSortKey key, bool ascending,
                                     const ProcessSortContext& context);
    static ProcessRowOrdering ordering(ProcessSortKey key, bool ascending, const ProcessSortContext& context);

    // Positions of the rows in the order of areInIncreasingOrder, from each
    // row's key made once: the fast form of sorting by a key.
    static std::vector<size_t> order(const std::vector<const ProcessRow*>& rows, ProcessSortKey key, bool ascending,
                                     const ProcessSortContext& context);

    // Stable, in place, with the empty context.
    static void sortRows(std::vector<ProcessRow>& rows, ProcessSortKey key, bool ascending);
    static void sortRows(std::vector<ProcessRow>& rows, ProcessSortKey key, bool ascending, const ProcessSortContext& context);
    static std::vector<ProcessRow> sorted(std::vector<ProcessRow> rows, ProcessSortKey key, bool ascending);
    // Rows with a CPU reading, busiest first (ties by higher pid), at most `limit`.
    static std::vector<ProcessRow> topByCPU(const std::vector<ProcessRow>& rows, size_t limit);
};

}  // namespace zentrol
