#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/network/TransportProtocol.h"

namespace zentrol {
namespace {

using TP = TransportProtocol;

TEST(TransportProtocol, Tokens)
{
    const std::pair<const char*, TP> cases[] = {
        {"TCP6", TP::tcp}, {"Tcp4", TP::tcp}, {"tcp", TP::tcp}, {"udp6", TP::udp}, {"QUIC", TP::quic},
        {"icmp", TP::other}, {"", TP::other}, {" udp", TP::other},
    };
    for (const auto& [token, p] : cases) EXPECT_EQ(transportProtocolFromToken(token), p) << token;
    EXPECT_FALSE(fromRawValue<TP>("TCP"));
    EXPECT_FALSE(fromRawValue<TP>("Tcp"));
    EXPECT_EQ(fromRawValue<TP>("quic"), TP::quic);
    EXPECT_EQ(title(TP::other), "Other");
}

TEST(TransportProtocol, QUICIsUDPOnPort443)
{
    const NetworkEndpoint local443{"10.0.0.2", 443}, local5000{"10.0.0.2", 5000};
    const NetworkEndpoint remote443{"1.1.1.1", 443}, remote52000{"1.1.1.1", 52000}, noPort{"1.1.1.1", std::nullopt};
    EXPECT_EQ(refined(TP::udp, local5000, remote443), TP::quic);
    EXPECT_EQ(refined(TP::udp, local443, remote52000), TP::quic);
    EXPECT_EQ(refined(TP::udp, local443, std::nullopt), TP::udp);
    EXPECT_EQ(refined(TP::udp, local443, noPort), TP::udp);
    EXPECT_EQ(refined(TP::udp, local5000, remote52000), TP::udp);
    EXPECT_EQ(refined(TP::tcp, local5000, remote443), TP::tcp);
    EXPECT_EQ(refined(TP::other, local443, remote443), TP::other);
}

TEST(TransportProtocol, OrderAndJSON)
{
    auto all = std::vector<TP>(EnumCases<TP>::all.begin(), EnumCases<TP>::all.end());
    std::sort(all.begin(), all.end(), TransportProtocolOrder());
    EXPECT_EQ(all, (std::vector<TP>{TP::other, TP::quic, TP::tcp, TP::udp}));

    EXPECT_EQ(nlohmann::json(TP::quic).dump(), "\"quic\"");
    EXPECT_EQ(nlohmann::json::parse("\"udp\"").get<TP>(), TP::udp);
    EXPECT_THROW(nlohmann::json::parse("\"UDP\"").get<TP>(), nlohmann::json::type_error);
    EXPECT_THROW(nlohmann::json::parse("7").get<TP>(), nlohmann::json::type_error);
}

}  // namespace
}  // namespace zentrol
