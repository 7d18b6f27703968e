#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/traffic/ProxyFlow.h"

namespace zentrol {

// The captured flows in a bounded table: updated in place by id, kept in
// arrival order, and held to `maxFlows` by dropping the oldest flows that are
// neither pinned nor paused at a breakpoint. An eviction leaves a hole that a
// later compaction removes, so no update ever shifts the list.
class FlowStore {
public:
    explicit FlowStore(int64_t maxFlows) : maxFlows_(maxFlows) {}

    std::vector<ProxyFlow> flows() const;
    std::optional<ProxyFlow> flow(int64_t id) const;
    // The stored flow itself, valid until the store next changes.
    const ProxyFlow* find(int64_t id) const;
    // Stores a new flow or replaces the stored one; pins and a resolved
    // process survive the machine's reports.
    void upsert(ProxyFlow&& flow);
    void upsert(const ProxyFlow& flow) { upsert(ProxyFlow(flow)); }
    void setPinned(int64_t id, bool pinned);
    void setProcess(int64_t id, std::optional<int32_t> pid, std::optional<std::string> appName);
    void clear(bool keepingPinned);
    // While set, the flows that evictions and replacing reports let go are
    // kept aside for `takeRetired`, so the caller frees them where it
    // chooses (on the thread that made them, whose allocator reuses the
    // memory at once).
    void setKeepsRetired(bool keeps) { keepsRetired_ = keeps; }
    std::vector<std::unique_ptr<ProxyFlow>> takeRetired() { return std::exchange(retired_, {}); }

    int64_t maxFlows() const { return maxFlows_; }
    size_t slotCount() const { return slots_.size(); }
    size_t evictCursor() const { return evictCursor_; }
    size_t count() const { return index_.size(); }

private:
    // A flow the user still needs: pinned, or waiting at a breakpoint (its
    // client hangs until the user resumes it).
    static bool isKept(const ProxyFlow& flow) { return flow.isPinned || flow.state.isPaused(); }
    void evictOne();
    void compact();
    void rebuildIndex();

    // Each flow on its own: a hole left by an eviction costs a pointer, and
    // compaction moves pointers, not flows.
    std::vector<std::unique_ptr<ProxyFlow>> slots_;
    std::unordered_map<int64_t, size_t> index_;
    size_t evictCursor_ = 0;
    int64_t maxFlows_;
    bool keepsRetired_ = false;
    std::vector<std::unique_ptr<ProxyFlow>> retired_;
};

}  // namespace zentrol
