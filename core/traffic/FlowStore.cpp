#include "core/traffic/FlowStore.h"

#include <algorithm>

namespace zentrol {

std::vector<ProxyFlow> FlowStore::flows() const
{
    std::vector<ProxyFlow> out;
    out.reserve(index_.size());
    for (const auto& slot : slots_)
        if (slot) out.push_back(*slot);
    return out;
}

std::optional<ProxyFlow> FlowStore::flow(int64_t id) const
{
    const auto it = index_.find(id);
    if (it == index_.end() || !slots_[it->second]) return std::nullopt;
    return *slots_[it->second];
}

const ProxyFlow* FlowStore::find(int64_t id) const
{
    const auto it = index_.find(id);
    if (it == index_.end() || !slots_[it->second]) return nullptr;
    return slots_[it->second].get();
}

void FlowStore::upsert(ProxyFlow&& flow)
{
    const auto it = index_.find(flow.id);
    if (it != index_.end() && slots_[it->second]) {
        const size_t position = it->second;
        ProxyFlow& stored = *slots_[position];
        flow.isPinned = stored.isPinned;
        if (!flow.pid) {
            flow.pid = stored.pid;
            flow.appName = stored.appName;
        }
        // A flow that leaves its breakpoint may be evicted again; the cursor
        // may have passed it while it was kept.
        if (isKept(stored) && !isKept(flow)) evictCursor_ = std::min(evictCursor_, position);
        if (keepsRetired_) {
            // The fresh report takes the slot; the one it replaces goes aside whole.
            retired_.push_back(std::exchange(slots_[position], std::make_unique<ProxyFlow>(std::move(flow))));
            return;
        }
        stored = std::move(flow);
        return;
    }
    index_[flow.id] = slots_.size();
    slots_.push_back(std::make_unique<ProxyFlow>(std::move(flow)));
    if (static_cast<int64_t>(index_.size()) > maxFlows_) evictOne();
}

void FlowStore::evictOne()
{
    for (size_t p = evictCursor_; p < slots_.size(); ++p) {
        evictCursor_ = p + 1;
        if (!slots_[p] || isKept(*slots_[p])) continue;
        index_.erase(slots_[p]->id);
        if (keepsRetired_) retired_.push_back(std::move(slots_[p]));
        slots_[p].reset();
        const size_t live = index_.size();
        const size_t holes = slots_.size() - live;
        if (live > 64 ? live < holes : holes > 64) compact();
        return;
    }
    evictCursor_ = 0;
}

void FlowStore::setPinned(int64_t id, bool pinned)
{
    const auto it = index_.find(id);
    if (it == index_.end() || !slots_[it->second]) return;
    slots_[it->second]->isPinned = pinned;
    if (!pinned) evictCursor_ = std::min(evictCursor_, it->second);
}

void FlowStore::setProcess(int64_t id, std::optional<int32_t> pid, std::optional<std::string> appName)
{
    const auto it = index_.find(id);
    if (it == index_.end() || !slots_[it->second]) return;
    slots_[it->second]->pid = pid;
    slots_[it->second]->appName = std::move(appName);
}

void FlowStore::clear(bool keepingPinned)
{
    if (keepingPinned)
        slots_.erase(std::remove_if(slots_.begin(), slots_.end(),
                                    [](const std::unique_ptr<ProxyFlow>& s) { return !s || !s->isPinned; }),
                     slots_.end());
    else slots_.clear();
    rebuildIndex();
}

void FlowStore::compact()
{
    slots_.erase(std::remove_if(slots_.begin(), slots_.end(), [](const std::unique_ptr<ProxyFlow>& s) { return !s; }),
                 slots_.end());
    rebuildIndex();
}

void FlowStore::rebuildIndex()
{
    index_.clear();
    index_.reserve(slots_.size());
    for (size_t p = 0; p < slots_.size(); ++p)
        if (slots_[p]) index_[slots_[p]->id] = p;
    evictCursor_ = 0;
}

}  // namespace zentrol
