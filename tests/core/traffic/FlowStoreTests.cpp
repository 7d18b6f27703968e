#include <gtest/gtest.h>

#include "core/traffic/FlowStore.h"

namespace zentrol {
namespace {

ProxyFlow flow(int64_t id, bool pinned = false, FlowState state = FlowState::completed())
{
    ProxyFlow f(id, ProxyTarget("http", "h", 80, "/"), HTTPRequestHead{"GET", "/", "HTTP/1.1", {}}, std::move(state),
                Date::fromTimeIntervalSince1970(static_cast<double>(id)));
    f.isPinned = pinned;
    return f;
}

std::vector<int64_t> ids(const FlowStore& store)
{
    std::vector<int64_t> out;
    for (const auto& f : store.flows()) out.push_back(f.id);
    return out;
}

TEST(FlowStore, DropsTheOldestFlowsBeyondItsBound)
{
    FlowStore store(3);
    for (int64_t id : {1, 2, 3, 4}) store.upsert(flow(id));
    EXPECT_EQ(ids(store), (std::vector<int64_t>{2, 3, 4}));
    EXPECT_EQ(store.evictCursor(), 1u);
    EXPECT_EQ(store.slotCount(), 4u);
    store.upsert(flow(5));
    EXPECT_EQ(ids(store), (std::vector<int64_t>{3, 4, 5}));
    EXPECT_EQ(store.evictCursor(), 2u);
    EXPECT_FALSE(store.flow(1));
}

TEST(FlowStore, NeverDropsPinnedFlows)
{
    FlowStore store(3);
    store.upsert(flow(1, true));
    for (int64_t id : {2, 3, 4}) store.upsert(flow(id));
    EXPECT_EQ(ids(store), (std::vector<int64_t>{1, 3, 4}));

    FlowStore full(2);
    full.upsert(flow(1, true));
    full.upsert(flow(2, true));
    full.upsert(flow(3));
    EXPECT_EQ(ids(full), (std::vector<int64_t>{1, 2})) << "the only candidate is the flow just inserted";
    full.upsert(flow(4, true));
    EXPECT_EQ(ids(full), (std::vector<int64_t>{1, 2, 4}));
    EXPECT_EQ(full.evictCursor(), 0u);
    full.setPinned(2, false);
    full.upsert(flow(5, true));
    EXPECT_EQ(ids(full), (std::vector<int64_t>{1, 4, 5}));
}

TEST(FlowStore, NeverDropsAFlowPausedAtABreakpoint)
{
    // Its client waits for the user; dropping it would leave no way to
    // resume it.
    FlowStore store(2);
    store.upsert(flow(1, false, FlowState::pausedRequest()));
    store.upsert(flow(2, false, FlowState::pausedResponse()));
    store.upsert(flow(3));
    EXPECT_EQ(ids(store), (std::vector<int64_t>{1, 2}));
    store.upsert(flow(1, false, FlowState::completed()));
    store.upsert(flow(4));
    EXPECT_EQ(ids(store), (std::vector<int64_t>{2, 4})) << "a resumed flow is an ordinary candidate again";
}

TEST(FlowStore, AReportReplacesTheStoredFlowInPlaceKeepingPinAndProcess)
{
    FlowStore store(2);
    store.upsert(flow(1));
    store.upsert(flow(2));
    store.setPinned(1, true);
    store.setProcess(1, 42, "A");
    store.upsert(flow(1, false, FlowState::failed("x")));
    EXPECT_EQ(ids(store), (std::vector<int64_t>{1, 2}));
    const auto stored = store.flow(1);
    EXPECT_TRUE(stored->isPinned);
    EXPECT_EQ(stored->pid, 42);
    EXPECT_EQ(stored->appName, "A");
    EXPECT_EQ(stored->state, FlowState::failed("x"));
    ProxyFlow resolved = flow(1);
    resolved.pid = 7;
    store.upsert(resolved);
    EXPECT_EQ(store.flow(1)->pid, 7);
    EXPECT_EQ(store.flow(1)->appName, std::nullopt);
}

TEST(FlowStore, HandsTheFlowsItLetsGoToItsCallerWhenAsked)
{
    for (const bool keeps : {false, true}) {
        SCOPED_TRACE(keeps ? "keeping them" : "freeing them");
        FlowStore store(2);
        store.setKeepsRetired(keeps);
        store.upsert(flow(1));
        store.upsert(flow(2));
        store.setPinned(2, true);
        store.setProcess(2, 42, "A");
        // A later report of flow 2 replaces it; flow 3 evicts flow 1.
        store.upsert(flow(2, false, FlowState::failed("x")));
        store.upsert(flow(3));
        EXPECT_EQ(ids(store), (std::vector<int64_t>{2, 3}));
        const auto replaced = store.flow(2);
        EXPECT_TRUE(replaced->isPinned);
        EXPECT_EQ(replaced->pid, 42);
        EXPECT_EQ(replaced->state, FlowState::failed("x"));

        const auto retired = store.takeRetired();
        std::vector<std::pair<int64_t, FlowState>> let;
        for (const auto& f : retired) let.emplace_back(f->id, f->state);
        if (keeps)
            EXPECT_EQ(let, (std::vector<std::pair<int64_t, FlowState>>{{2, FlowState::completed()}, {1, FlowState::completed()}}));
        else
            EXPECT_TRUE(let.empty());
        EXPECT_TRUE(store.takeRetired().empty());
    }
}

TEST(FlowStore, UnpinningMovesTheCursorBack)
{
    FlowStore store(10);
    for (int64_t id = 1; id <= 10; ++id) store.upsert(flow(id, id <= 9));
    store.upsert(flow(11));
    store.upsert(flow(12));
    EXPECT_EQ(store.evictCursor(), 11u);
    store.setPinned(6, true);
    EXPECT_EQ(store.evictCursor(), 11u);
    store.setPinned(6, false);
    EXPECT_EQ(store.evictCursor(), 5u);
    store.setPinned(99, false);
    EXPECT_EQ(store.evictCursor(), 5u);
}

TEST(FlowStore, ClearKeepsPinnedFlowsOnRequest)
{
    FlowStore store(10);
    store.upsert(flow(1, true));
    store.upsert(flow(2));
    store.upsert(flow(3, true));
    store.clear(true);
    EXPECT_EQ(ids(store), (std::vector<int64_t>{1, 3}));
    EXPECT_EQ(store.slotCount(), 2u);
    EXPECT_EQ(store.evictCursor(), 0u);
    store.clear(false);
    EXPECT_TRUE(store.flows().empty());
}

TEST(FlowStore, CompactsOnceTheHolesOutnumberTheFlows)
{
    FlowStore store(5000);
    for (int64_t id = 1; id <= 5000 + 5001; ++id) store.upsert(flow(id));
    const auto flows = store.flows();
    ASSERT_EQ(flows.size(), 5000u);
    EXPECT_EQ(flows.front().id, 5002);
    EXPECT_EQ(flows.back().id, 10001);
    EXPECT_EQ(store.slotCount(), 5000u) << "compacted once";
}

TEST(FlowStore, SharesBodiesWithItsReaders)
{
    FlowStore store(2);
    ProxyFlow f = flow(1);
    f.responseBody.append("body");
    store.upsert(f);
    EXPECT_TRUE(store.flow(1)->responseBody.sharesStorageWith(f.responseBody));
    EXPECT_TRUE(store.flows()[0].responseBody.sharesStorageWith(f.responseBody));
}

}  // namespace
}  // namespace zentrol
