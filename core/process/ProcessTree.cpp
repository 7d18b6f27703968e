#include "core/process/ProcessTree.h"

#include "core/process/ProcessSorter.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace zentrol {
namespace {

template <class CountIf>
int64_t countSubtree(const ProcessNode& root, CountIf counts)
{
    int64_t count = 0;
    std::vector<const ProcessNode*> stack{&root};
    while (!stack.empty()) {
        const ProcessNode* node = stack.back();
        stack.pop_back();
        if (counts(*node)) ++count;
        if (node->children)
            for (const auto& child : *node->children) stack.push_back(&child);
    }
    return count;
}

// Rows indexed by pid, a later row replacing an earlier one.
std::unordered_map<int32_t, size_t> indexByPID(const std::vector<ProcessRow>& rows)
{
    std::unordered_map<int32_t, size_t> index;
    index.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) index[rows[i].sample.pid] = i;
    return index;
}

}  // namespace

ProcessNode::ProcessNode(const ProcessNode& other) : row(other.row), group(other.group)
{
    struct Job {
        const ProcessNode* from;
        ProcessNode* to;
    };
    std::vector<Job> jobs{{&other, this}};
    while (!jobs.empty()) {
        const Job job = jobs.back();
        jobs.pop_back();
        if (!job.from->children) continue;
        const auto& from = *job.from->children;
        auto& to = job.to->children.emplace();
        to.reserve(from.size());
        for (const ProcessNode& child : from) to.push_back(ProcessNode(child.row, std::nullopt, child.group));
        // `to` is complete before any job reaches into it.
        for (size_t i = 0; i < from.size(); ++i) jobs.push_back({&from[i], &to[i]});
    }
}

ProcessNode& ProcessNode::operator=(const ProcessNode& other)
{
    if (this != &other) *this = ProcessNode(other);
    return *this;
}

ProcessNode::~ProcessNode()
{
    if (!children) return;
    // Take each list of children out of its parent before the list dies, so
    // no destructor below this one finds children of its own.
    std::vector<std::vector<ProcessNode>> pending;
    pending.push_back(std::move(*children));
    children.reset();
    while (!pending.empty()) {
        std::vector<ProcessNode> level = std::move(pending.back());
        pending.pop_back();
        for (ProcessNode& node : level) {
            if (!node.children) continue;
            pending.push_back(std::move(*node.children));
            node.children.reset();
        }
    }
}

bool operator==(const ProcessNode& a, const ProcessNode& b)
{
    std::vector<std::pair<const ProcessNode*, const ProcessNode*>> pairs{{&a, &b}};
    while (!pairs.empty()) {
        const auto [x, y] = pairs.back();
        pairs.pop_back();
        if (!(x->row == y->row) || x->group != y->group || x->children.has_value() != y->children.has_value()) return false;
        if (!x->children) continue;
        if (x->children->size() != y->children->size()) return false;
        for (size_t i = 0; i < x->children->size(); ++i) pairs.push_back({&(*x->children)[i], &(*y->children)[i]});
    }
    return true;
}

int64_t ProcessNode::nodeCount() const
{
    return countSubtree(*this, [](const ProcessNode&) { return true; });
}

int64_t ProcessNode::processCount() const
{
    return countSubtree(*this, [](const ProcessNode& n) { return !n.isAppGroup(); });
}

namespace {

// The rows that take part: input order, a later row replacing an earlier one
// of the same pid.
std::vector<size_t> indexedPositions(const std::vector<ProcessRow>& rows, const std::unordered_map<int32_t, size_t>& index)
{
    std::vector<size_t> indexed;
    indexed.reserve(index.size());
    for (size_t i = 0; i < rows.size(); ++i)
        if (index.at(rows[i].sample.pid) == i) indexed.push_back(i);
    return indexed;
}

// `byOrdering` orders two positions in `rows`. With a test, only the rows it
// keeps and their ancestors are made into nodes.
template <class Less>
std::vector<ProcessNode> buildForest(const std::vector<ProcessRow>& rows, const std::unordered_map<int32_t, size_t>& index,
                                     const std::vector<size_t>& indexed, Less byOrdering, const ProcessTree::RowTest* keeping)
{
    std::vector<size_t> roots;
    std::vector<std::vector<size_t>> childrenOf(rows.size());
    for (size_t i : indexed) {
        const ProcessSample& s = rows[i].sample;
        const auto parent = index.find(s.ppid);
        if (s.ppid == s.pid || parent == index.end())
            roots.push_back(i);
        else
            childrenOf[parent->second].push_back(i);
    }
    std::stable_sort(roots.begin(), roots.end(), byOrdering);

    std::vector<char> visited(rows.size(), 0);
    std::vector<std::vector<size_t>> placed(rows.size());  // children as the walk recorded them
    std::vector<size_t> rootOrder;
    std::vector<size_t> preorder;  // every parent before its children
    preorder.reserve(indexed.size());

    const auto walk = [&](size_t root) {
        rootOrder.push_back(root);
        visited[root] = 1;
        std::vector<size_t> stack{root};
        while (!stack.empty()) {
            const size_t current = stack.back();
            stack.pop_back();
            preorder.push_back(current);
            std::vector<size_t> next;
            for (size_t child : childrenOf[current])
                if (!visited[child]) next.push_back(child);
            if (next.empty()) continue;
            std::stable_sort(next.begin(), next.end(), byOrdering);
            for (size_t child : next) visited[child] = 1;
            stack.insert(stack.end(), next.rbegin(), next.rend());
            placed[current] = std::move(next);
        }
    };

    for (size_t root : roots)
        if (!visited[root]) walk(root);

    // What no walk reached sits in a parent loop or below one.
    std::vector<size_t> unreached;
    for (size_t i : indexed)
        if (!visited[i]) unreached.push_back(i);
    std::stable_sort(unreached.begin(), unreached.end(), byOrdering);
    for (size_t i : unreached)
        if (!visited[i]) walk(i);

    // Pruning on positions, children before their parent, before any row is
    // copied: a kept row keeps its ancestors.
    if (keeping != nullptr) {
        std::vector<char> kept(rows.size(), 0);
        for (auto it = preorder.rbegin(); it != preorder.rend(); ++it) {
            std::vector<size_t>& kids = placed[*it];
            std::erase_if(kids, [&](size_t child) { return !kept[child]; });
            kept[*it] = (*keeping)(rows[*it]) || !kids.empty();
        }
        std::erase_if(rootOrder, [&](size_t root) { return !kept[root]; });
    }

    // Top down: each child list is complete before any job points into it,
    // so every row is copied once, straight into its place.
    std::vector<ProcessNode> forest;
    forest.reserve(rootOrder.size());
    for (size_t root : rootOrder) forest.emplace_back(rows[root]);
    std::vector<std::pair<size_t, ProcessNode*>> jobs;
    for (size_t i = 0; i < rootOrder.size(); ++i) jobs.push_back({rootOrder[i], &forest[i]});
    while (!jobs.empty()) {
        const auto [at, node] = jobs.back();
        jobs.pop_back();
        const std::vector<size_t>& kids = placed[at];
        if (kids.empty()) continue;
        auto& children = node->children.emplace();
        children.reserve(kids.size());
        for (size_t child : kids) children.emplace_back(rows[child]);
        for (size_t i = 0; i < kids.size(); ++i) jobs.push_back({kids[i], &children[i]});
    }
    return forest;
}

}  // namespace

std::vector<ProcessNode> ProcessTree::build(const std::vector<ProcessRow>& rows, const ProcessRowOrdering& areInIncreasingOrder)
{
    const auto index = indexByPID(rows);
    return buildForest(rows, index, indexedPositions(rows, index),
                       [&](size_t a, size_t b) { return areInIncreasingOrder(rows[a], rows[b]); }, nullptr);
}

std::vector<ProcessNode> ProcessTree::build(const std::vector<ProcessRow>& rows, ProcessSortKey key, bool ascending,
                                            const ProcessSortContext& context, const RowTest& keeping)
{
    const auto index = indexByPID(rows);
    const auto indexed = indexedPositions(rows, index);
    // One sort of all rows gives every row its rank; siblings then order by rank.
    std::vector<const ProcessRow*> pointers;
    pointers.reserve(indexed.size());
    for (size_t i : indexed) pointers.push_back(&rows[i]);
    std::vector<size_t> rank(rows.size(), 0);
    const auto order = ProcessSorter::order(pointers, key, ascending, context);
    for (size_t position = 0; position < order.size(); ++position) rank[indexed[order[position]]] = position;
    return buildForest(rows, index, indexed, [&](size_t a, size_t b) { return rank[a] < rank[b]; }, keeping ? &keeping : nullptr);
}

std::vector<ProcessNode> ProcessTree::filter(const std::vector<ProcessNode>& forest, const RowTest& keeping)
{
    struct Frame {
        const ProcessNode* node;
        size_t next = 0;
        std::vector<ProcessNode> kept;
    };
    std::vector<ProcessNode> result;
    result.reserve(forest.size());
    std::vector<Frame> stack;
    const auto open = [&](const ProcessNode* node) {
        stack.push_back(Frame{node});
        if (node->children) stack.back().kept.reserve(node->children->size());
    };
    for (const ProcessNode& root : forest) {
        open(&root);
        while (!stack.empty()) {
            Frame& top = stack.back();
            if (top.node->children && top.next < top.node->children->size()) {
                open(&(*top.node->children)[top.next++]);
                continue;
            }
            Frame done = std::move(stack.back());
            stack.pop_back();
            if (!keeping(done.node->row) && done.kept.empty()) continue;
            std::optional<std::vector<ProcessNode>> children;
            if (!done.kept.empty()) children = std::move(done.kept);
            (stack.empty() ? result : stack.back().kept).emplace_back(done.node->row, std::move(children), done.node->group);
        }
    }
    return result;
}

std::vector<ProcessTreeLine> ProcessTree::flatten(const std::vector<ProcessNode>& forest, const NodeTest& isExpanded)
{
    std::vector<ProcessTreeLine> lines;
    std::vector<ProcessTreeLine> stack;
    for (auto it = forest.rbegin(); it != forest.rend(); ++it) stack.push_back({&*it, 0});
    while (!stack.empty()) {
        const ProcessTreeLine line = stack.back();
        stack.pop_back();
        lines.push_back(line);
        const auto& children = line.node->children;
        if (children && !children->empty() && isExpanded(*line.node))
            for (auto it = children->rbegin(); it != children->rend(); ++it) stack.push_back({&*it, line.depth + 1});
    }
    return lines;
}

std::vector<ProcessTreeLine> ProcessTree::flatten(const std::vector<ProcessNode>& forest)
{
    return flatten(forest, [](const ProcessNode&) { return true; });
}

std::vector<ProcessRow> ProcessTree::rows(const std::vector<ProcessNode>& forest)
{
    std::vector<ProcessRow> out;
    for (const auto& line : flatten(forest)) out.push_back(line.node->row);
    return out;
}

std::vector<ProcessRow> ProcessTree::processRows(const std::vector<ProcessNode>& forest)
{
    std::vector<ProcessRow> out;
    for (const auto& line : flatten(forest))
        if (!line.node->isAppGroup()) out.push_back(line.node->row);
    return out;
}

std::vector<int32_t> ProcessTree::ancestorPIDs(int32_t pid, const std::vector<ProcessRow>& rows)
{
    const auto index = indexByPID(rows);
    auto current = index.find(pid);
    if (current == index.end()) return {};
    std::vector<int32_t> chain;
    std::unordered_set<int32_t> recorded;
    for (;;) {
        const ProcessSample& s = rows[current->second].sample;
        if (!recorded.insert(s.pid).second) break;  // a parent loop
        chain.push_back(s.pid);
        if (s.ppid == s.pid) break;
        current = index.find(s.ppid);
        if (current == index.end()) break;
    }
    std::reverse(chain.begin(), chain.end());
    return chain;
}

}  // namespace zentrol
