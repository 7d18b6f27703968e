#include "core/process/ProcessSorter.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/common/Numeric.h"
#include "core/common/Collation.h"
#include "core/common/UnicodeText.h"

namespace zentrol {
namespace {

template <class T>
int threeWay(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

int threeWay(const std::string& a, const std::string& b)
{
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

std::string_view sortText(const ProcessRow& row, ProcessSortKey key)
{
    switch (key) {
    case ProcessSortKey::name: return row.sample.name;
    case ProcessSortKey::user: return row.sample.userName;
    case ProcessSortKey::path: return row.sample.path ? std::string_view(*row.sample.path) : std::string_view();
    default: return {};
    }
}

double rateOrMissing(const PidMap<Throughput>& network, int32_t pid, double Throughput::*field)
{
    const auto it = network.find(pid);
    if (it == network.end()) return -1;
    const double v = it->second.*field;
    return std::isnan(v) ? -1 : v;
}

bool accepts(int r, bool ascending) { return ascending ? r < 0 : r > 0; }

}  // namespace

namespace {

// The double a key orders by, for the keys that order by one. Rates from an
// empty network context are all equal, so the pid alone decides.
double numericValue(const ProcessRow& row, ProcessSortKey key, const ProcessSortContext& context)
{
    switch (key) {
    case ProcessSortKey::cpu: return row.cpuSortValue();
    case ProcessSortKey::diskRead: return row.diskReadSortValue();
    case ProcessSortKey::diskWrite: return row.diskWriteSortValue();
    case ProcessSortKey::energy: return row.energySortValue();
    case ProcessSortKey::wakeups: return row.wakeupsSortValue();
    case ProcessSortKey::started: return row.startSortValue();
    case ProcessSortKey::networkIn: return context.network.empty() ? 0 : context.networkIn(row.sample.pid);
    case ProcessSortKey::networkOut: return context.network.empty() ? 0 : context.networkOut(row.sample.pid);
    default: return 0;
    }
}

}  // namespace

bool defaultAscending(ProcessSortKey key)
{
    return key == ProcessSortKey::name || key == ProcessSortKey::pid || key == ProcessSortKey::user ||
           key == ProcessSortKey::path || key == ProcessSortKey::kind;
}

const ProcessSortContext& ProcessSortContext::empty()
{
    static const ProcessSortContext context;
    return context;
}

double ProcessSortContext::networkIn(int32_t pid) const { return rateOrMissing(network, pid, &Throughput::inPerSec); }
double ProcessSortContext::networkOut(int32_t pid) const { return rateOrMissing(network, pid, &Throughput::outPerSec); }

int64_t ProcessSortContext::kindRank(int32_t pid) const
{
    const auto it = kinds.find(pid);
    return it == kinds.end() ? std::numeric_limits<int64_t>::max() : it->second.sortRank();
}

int ProcessSorter::compare(const ProcessRow& a, const ProcessRow& b, ProcessSortKey key, const ProcessSortContext& context)
{
    switch (key) {
    case ProcessSortKey::name:
    case ProcessSortKey::user:
    case ProcessSortKey::path: return Collation::naturalCompare(sortText(a, key), sortText(b, key));
    case ProcessSortKey::pid: return threeWay(a.sample.pid, b.sample.pid);
    case ProcessSortKey::memory: return threeWay(a.memorySortValue(), b.memorySortValue());
    case ProcessSortKey::threads: return threeWay(a.threadsSortValue(), b.threadsSortValue());
    case ProcessSortKey::kind: return threeWay(context.kindRank(a.sample.pid), context.kindRank(b.sample.pid));
    default: return threeWay(numericValue(a, key, context), numericValue(b, key, context));
    }
}

bool ProcessSorter::areInIncreasingOrder(const ProcessRow& a, const ProcessRow& b, ProcessSortKey key, bool ascending,
                                         const ProcessSortContext& context)
{
    int r = compare(a, b, key, context);
    if (r == 0) r = threeWay(a.sample.pid, b.sample.pid);
    return accepts(r, ascending);
}

ProcessRowOrdering ProcessSorter::ordering(ProcessSortKey key, bool ascending, const ProcessSortContext& context)
{
    return [key, ascending, &context](const ProcessRow& a, const ProcessRow& b) {
        return areInIncreasingOrder(a, b, key, ascending, context);
    };
}

void ProcessSorter::sortRows(std::vector<ProcessRow>& rows, ProcessSortKey key, bool ascending)
{
    sortRows(rows, key, ascending, ProcessSortContext::empty());
}

namespace {

// Each row's key value made once, then positions sorted by (value, pid):
// far fewer reads of the large rows than comparing them pair by pair.
// Collation keys compare exactly as the collator does.
template <class Value, class ValueOf>
std::vector<size_t> sortedPositions(const std::vector<const ProcessRow*>& rows, bool ascending, ValueOf valueOf)
{
    std::vector<Value> values;
    std::vector<int32_t> pids;
    std::vector<size_t> order(rows.size());
    values.reserve(rows.size());
    pids.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        values.push_back(valueOf(*rows[i]));
        pids.push_back(rows[i]->sample.pid);
        order[i] = i;
    }
    // Position breaks the last ties, which makes the order total: a plain
    // sort then gives what a stable one would, without its buffer.
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        int r = threeWay(values[a], values[b]);
        if (r == 0) r = threeWay(pids[a], pids[b]);
        return r != 0 ? accepts(r, ascending) : a < b;
    });
    return order;
}

// rows[k] becomes the row that was at order[k], following each cycle of the
// permutation so every row moves once and no second array is needed.
void permute(std::vector<ProcessRow>& rows, std::vector<size_t>& order)
{
    for (size_t start = 0; start < order.size(); ++start) {
        if (order[start] == start) continue;
        ProcessRow held = std::move(rows[start]);
        size_t at = start;
        while (order[at] != start) {
            const size_t from = order[at];
            rows[at] = std::move(rows[from]);
            order[at] = at;
            at = from;
        }
        rows[at] = std::move(held);
        order[at] = at;
    }
}

}  // namespace

std::vector<size_t> ProcessSorter::order(const std::vector<const ProcessRow*>& rows, ProcessSortKey key, bool ascending,
                                         const ProcessSortContext& context)
{
    switch (key) {
    case ProcessSortKey::name:
    case ProcessSortKey::user:
    case ProcessSortKey::path:
        return sortedPositions<std::string>(rows, ascending,
                                            [key](const ProcessRow& r) { return Collation::naturalSortKey(sortText(r, key)); });
    case ProcessSortKey::pid: return sortedPositions<int32_t>(rows, ascending, [](const ProcessRow& r) { return r.sample.pid; });
    case ProcessSortKey::memory:
        return sortedPositions<uint64_t>(rows, ascending, [](const ProcessRow& r) { return r.memorySortValue(); });
    case ProcessSortKey::threads:
        return sortedPositions<int64_t>(rows, ascending, [](const ProcessRow& r) { return r.threadsSortValue(); });
    case ProcessSortKey::kind:
        return sortedPositions<int64_t>(rows, ascending, [&](const ProcessRow& r) { return context.kindRank(r.sample.pid); });
    default:
        // Every other key orders by a double with NaN already mapped away.
        return sortedPositions<double>(rows, ascending, [&](const ProcessRow& r) { return numericValue(r, key, context); });
    }
}

void ProcessSorter::sortRows(std::vector<ProcessRow>& rows, ProcessSortKey key, bool ascending, const ProcessSortContext& context)
{
    std::vector<const ProcessRow*> pointers;
    pointers.reserve(rows.size());
    for (const auto& row : rows) pointers.push_back(&row);
    std::vector<size_t> positions = order(pointers, key, ascending, context);
    permute(rows, positions);
}

std::vector<ProcessRow> ProcessSorter::sorted(std::vector<ProcessRow> rows, ProcessSortKey key, bool ascending)
{
    sortRows(rows, key, ascending);
    return rows;
}

std::vector<ProcessRow> ProcessSorter::topByCPU(const std::vector<ProcessRow>& rows, size_t limit)
{
    std::vector<ProcessRow> busy;
    for (const auto& row : rows)
        if (row.cpuPercent) busy.push_back(row);
    sortRows(busy, ProcessSortKey::cpu, false);
    if (busy.size() > limit) busy.resize(limit);
    return busy;
}

ProcessListSummary ProcessListSummary::count(const std::vector<ProcessNode>& nodes, const ProcessTree::NodeTest& test)
{
    ProcessListSummary summary;
    std::vector<const ProcessNode*> work;
    for (const auto& node : nodes) work.push_back(&node);
    while (!work.empty()) {
        const ProcessNode* node = work.back();
        work.pop_back();
        if (node->children)
            for (const auto& child : *node->children) work.push_back(&child);
        if (node->isAppGroup() || !test(*node)) continue;
        summary.add(node->row);
    }
    return summary;
}

void ProcessListSummary::add(const ProcessRow& row)
{
    ++shown;
    threads = Numeric::saturatingAdd(threads, row.sample.threads.value_or(0));
    if (row.sample.accessDenied) ++restricted;
}

}  // namespace zentrol
