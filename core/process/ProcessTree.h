#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/process/AppGrouping.h"
#include "core/process/ProcessRow.h"

namespace zentrol {

enum class ProcessSortKey;
struct ProcessSortContext;

// One line of the process list: a process, or on an app line of the apps
// view the app's combined row, with the lines below it. Copying, comparing
// and destroying walk the subtree with a work stack, so a parent chain of any
// depth costs no call depth.
struct ProcessNode {
    ProcessRow row;
    std::optional<std::vector<ProcessNode>> children;  // absent, never empty, when there are none
    std::optional<AppGroupInfo> group;                 // present only on an app line

    ProcessNode() = default;
    // A line without children or group.
    explicit ProcessNode(const ProcessRow& row) : row(row) {}
    ProcessNode(ProcessRow row, std::optional<std::vector<ProcessNode>> children, std::optional<AppGroupInfo> group)
        : row(std::move(row)), children(std::move(children)), group(std::move(group))
    {
    }
    ProcessNode(const ProcessNode& other);
    ProcessNode(ProcessNode&&) noexcept = default;
    ProcessNode& operator=(const ProcessNode& other);
    ProcessNode& operator=(ProcessNode&&) noexcept = default;
    ~ProcessNode();

    int32_t id() const { return row.sample.pid; }
    bool isAppGroup() const { return group.has_value(); }
    // Nodes in the subtree, this one included; processCount leaves out app lines.
    int64_t nodeCount() const;
    int64_t processCount() const;

    friend bool operator==(const ProcessNode& a, const ProcessNode& b);
};

// A visible line of a flattened forest; the node lives in that forest.
struct ProcessTreeLine {
    const ProcessNode* node = nullptr;
    int depth = 0;
};

// The parent-and-child forest of the tree view. Every walk uses an explicit
// stack, so a parent chain of any depth costs no call depth.
struct ProcessTree {
    using RowTest = std::function<bool(const ProcessRow&)>;
    using NodeTest = std::function<bool(const ProcessNode&)>;

    static std::vector<ProcessNode> build(const std::vector<ProcessRow>& rows, const ProcessRowOrdering& areInIncreasingOrder);
    // The same forest as with the ordering of the key, made faster by
    // ranking every row once; with a test, the same as filtering it after,
    // without copying the rows that go.
    static std::vector<ProcessNode> build(const std::vector<ProcessRow>& rows, ProcessSortKey key, bool ascending,
                                          const ProcessSortContext& context, const RowTest& keeping = nullptr);
    // Keeps the nodes the test accepts and every ancestor of them.
    static std::vector<ProcessNode> filter(const std::vector<ProcessNode>& forest, const RowTest& keeping);
    static std::vector<ProcessTreeLine> flatten(const std::vector<ProcessNode>& forest, const NodeTest& isExpanded);
    static std::vector<ProcessTreeLine> flatten(const std::vector<ProcessNode>& forest);
    static std::vector<ProcessRow> rows(const std::vector<ProcessNode>& forest);
    static std::vector<ProcessRow> processRows(const std::vector<ProcessNode>& forest);
    // Outermost known ancestor first, the pid itself last; empty for an unknown pid.
    static std::vector<int32_t> ancestorPIDs(int32_t pid, const std::vector<ProcessRow>& rows);
};

}  // namespace zentrol
