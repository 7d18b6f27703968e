#include <gtest/gtest.h>

#include "core/network/NetworkNaming.h"

namespace zentrol {
namespace {

TEST(NetworkNaming, ReducesAHostToItsSite)
{
    for (const auto& [host, site] : std::vector<std::pair<const char*, const char*>>{
             {"Node7.Shop.Alpha.", "shop.alpha"}, {"p.q.shop-alpha.co.uk", "shop-alpha.co.uk"},
             {"shop-alpha.co.uk", "shop-alpha.co.uk"}, {"shop.alpha", "shop.alpha"}, {"localhost", "localhost"},
             {"10.0.0.1", "10.0.0.1"}, {"fe80::1", "fe80::1"}, {"1.2.3.4.5", "1.2.3.4.5"}, {"123.shop.alpha", "shop.alpha"},
             {"p..q.shop.alpha", "shop.alpha"}, {" . ", ""}, {"d1.cloudfront.net", "d1.cloudfront.net"}}) {
        EXPECT_EQ(NetworkNaming::siteKey(host), site) << host;
    }
}

}  // namespace
}  // namespace zentrol
