#include <gtest/gtest.h>

#include "core/traffic/FlowFilter.h"

namespace zentrol {
namespace {

ProxyFlow flowFilterFlow(int64_t id, std::string host, std::string method = "GET", std::optional<int64_t> status = 200)
{
    ProxyFlow f(id, ProxyTarget("https", host, 443, "/p" + std::to_string(id)), HTTPRequestHead{method, "/", "HTTP/1.1", {}},
                FlowState::completed(), Date());
    if (status)
        f.response = HTTPResponseHead("HTTP/1.1", *status, {},
                                      HTTPHeaders({{"Content-Type", "application/json"}}));
    return f;
}

std::vector<int64_t> flowFilterIds(const std::vector<ProxyFlow>& flows)
{
    std::vector<int64_t> out;
    for (const auto& f : flows) out.push_back(f.id);
    return out;
}

class FlowFilterTest : public ::testing::Test {
protected:
    std::vector<ProxyFlow> flows{flowFilterFlow(1, "shop.test"), flowFilterFlow(2, "API.shop.test", "post", 404), flowFilterFlow(3, "myshop.test"),
                                 flowFilterFlow(4, "other.test", "GET", std::nullopt), flowFilterFlow(5, "x.test", "GET", 200)};
    void SetUp() override
    {
        flows[0].appName = "Zed";
        flows[1].appName = "apple";
        flows[2].isPinned = true;
        flows[4].state = FlowState::failed("x");
    }
    std::vector<int64_t> kept(const FlowFilter& filter) const { return flowFilterIds(filter.apply(flows)); }
};

TEST_F(FlowFilterTest, AnEmptyFilterKeepsEverything)
{
    EXPECT_FALSE(FlowFilter().isActive());
    EXPECT_EQ(kept({}), (std::vector<int64_t>{1, 2, 3, 4, 5}));
    FlowFilter spaces;
    spaces.text = "  ";
    EXPECT_TRUE(spaces.isActive());
    EXPECT_EQ(kept(spaces), (std::vector<int64_t>{1, 2, 3, 4, 5}));
}

TEST_F(FlowFilterTest, EachFacetNarrowsTheList)
{
    FlowFilter domain;
    domain.domain = "Shop.Test";
    EXPECT_EQ(kept(domain), (std::vector<int64_t>{1, 2})) << "myshop.test merely ends with it";
    FlowFilter method;
    method.method = "post";
    EXPECT_EQ(kept(method), (std::vector<int64_t>{2}));
    FlowFilter pending;
    pending.statusClass = StatusClass::pending;
    EXPECT_EQ(kept(pending), (std::vector<int64_t>{4}));
    FlowFilter failed;
    failed.statusClass = StatusClass::failed;
    EXPECT_EQ(kept(failed), (std::vector<int64_t>{5}));
    FlowFilter app;
    app.app = "Zed";
    EXPECT_EQ(kept(app), (std::vector<int64_t>{1}));
    FlowFilter pinned;
    pinned.pinnedOnly = true;
    EXPECT_EQ(kept(pinned), (std::vector<int64_t>{3}));
    FlowFilter category;
    category.category = ContentCategory::none;
    EXPECT_EQ(kept(category), (std::vector<int64_t>{4}));
}

TEST_F(FlowFilterTest, TextSearchesTheAddressMethodStatusAppAndContentType)
{
    FlowFilter filter;
    filter.text = " 404 ";
    EXPECT_EQ(kept(filter), (std::vector<int64_t>{2}));
    filter.text = "APPLE";
    EXPECT_EQ(kept(filter), (std::vector<int64_t>{2}));
    filter.text = "json";
    EXPECT_EQ(kept(filter), (std::vector<int64_t>{1, 2, 3, 5}));
    filter.text = "/p4";
    EXPECT_EQ(kept(filter), (std::vector<int64_t>{4}));
    filter.text = "HTTP/1.1";
    EXPECT_TRUE(kept(filter).empty());
}

TEST_F(FlowFilterTest, OffersDistinctSortedChoices)
{
    flows.push_back(flowFilterFlow(6, "a.b.c.d"));
    flows.push_back(flowFilterFlow(7, "e.b.c.d"));
    const auto facets = FlowFilter::facets(flows);
    EXPECT_EQ(facets.apps, (std::vector<std::string>{"Zed", "apple"}));
    EXPECT_EQ(facets.domains, (std::vector<std::string>{"c.d", "myshop.test", "other.test", "shop.test", "x.test"}));
    EXPECT_EQ(facets.methods, (std::vector<std::string>{"GET", "POST"}));
}

}  // namespace
}  // namespace zentrol
