#include <gtest/gtest.h>

#include "core/network/diagnostics/InterfaceKind.h"

namespace zentrol {
namespace {

const auto& mac = InterfaceClassifier::Profile::macOSProfile();

InterfaceKind classify(std::string_view name, std::set<std::string, std::less<>> wifi = {},
                       std::map<std::string, std::string, std::less<>> ports = {})
{
    return InterfaceClassifier::classify(name, wifi, ports, mac);
}

TEST(InterfaceKind, Classification)
{
    using K = InterfaceKind;
    EXPECT_EQ(classify("en0", {"en0"}, {{"en0", "Ethernet"}}), K::wifi);
    EXPECT_EQ(classify("bridge0", {}, {{"bridge0", "Thunderbolt Bridge"}}), K::ethernet);
    EXPECT_EQ(classify("bridge0"), K::bridge);
    EXPECT_EQ(classify("en5", {}, {{"en5", "iPhone USB"}}), K::cellular);
    EXPECT_EQ(classify("en7", {}, {{"en7", "USB 10/100/1000 LAN"}}), K::ethernet);
    EXPECT_EQ(classify("en3", {}, {{"en3", "Bluetooth PAN"}}), K::ethernet);
    EXPECT_EQ(classify("x9", {}, {{"x9", "AirPort"}}), K::wifi);

    const std::vector<std::pair<std::string, K>> byPrefix = {
        {"lo0", K::loopback},  {"utun4", K::vpn},      {"ipsec0", K::vpn}, {"ppp0", K::vpn},  {"tun1", K::vpn},
        {"tap0", K::vpn},      {"wg0", K::vpn},        {"pdp_ip0", K::cellular},               {"awdl0", K::awdl},
        {"llw0", K::awdl},     {"gif0", K::other},     {"stf0", K::other}, {"anpi0", K::other}, {"ap1", K::other},
        {"EN0", K::other},
    };
    for (const auto& [name, kind] : byPrefix) EXPECT_EQ(classify(name), kind) << name;
}

TEST(InterfaceKind, LinuxNames)
{
    using K = InterfaceKind;
    const auto& linux = InterfaceClassifier::Profile::linuxProfile();
    const std::vector<std::pair<std::string, K>> cases = {
        {"eth0", K::ethernet}, {"enp3s0", K::ethernet}, {"wlp2s0", K::wifi}, {"lo", K::loopback},
        {"docker0", K::bridge}, {"br-1a2b", K::bridge}, {"virbr0", K::bridge}, {"wg0", K::vpn},
        {"tun0", K::vpn},       {"wwan0", K::cellular}, {"veth12ab", K::other}, {"ifb0", K::other},
    };
    for (const auto& [name, kind] : cases) EXPECT_EQ(InterfaceClassifier::classify(name, {}, {}, linux), kind) << name;
}

TEST(InterfaceKind, RawValuesTitlesAndSymbols)
{
    EXPECT_EQ(fromRawValue<InterfaceKind>("WiFi"), std::nullopt);
    EXPECT_EQ(fromRawValue<InterfaceKind>("Wi-Fi"), std::nullopt);
    EXPECT_EQ(fromRawValue<InterfaceKind>("awdl"), InterfaceKind::awdl);
    EXPECT_EQ(title(InterfaceKind::awdl), "AirDrop");
    EXPECT_EQ(symbolName(InterfaceKind::bridge), "point.3.connected.trianglepath.dotted");
    EXPECT_EQ(EnumCases<InterfaceKind>::all.size(), 8u);
}

InterfaceSummary summary(std::string name, InterfaceKind kind, bool up, std::vector<std::string> v4,
                         std::vector<std::string> v6 = {})
{
    return {std::move(name), kind, up, std::move(v4), std::move(v6), std::nullopt};
}

TEST(InterfaceSummary, ActivityAndVisibleOrder)
{
    using K = InterfaceKind;
    EXPECT_FALSE(summary("en0", K::ethernet, true, {}, {"fe80::1%en0", "FE80::2"}).isActive());
    EXPECT_TRUE(summary("en0", K::ethernet, true, {}, {"fe80::1%en0", "2001:db8::5"}).isActive());
    EXPECT_FALSE(summary("en0", K::ethernet, false, {"10.0.0.2"}).isActive());
    EXPECT_FALSE(summary("awdl0", K::awdl, true, {"10.0.0.2"}).isActive());

    const std::vector<InterfaceSummary> list = {
        summary("en10", K::ethernet, true, {"10.0.0.10"}), summary("lo0", K::loopback, true, {"127.0.0.1"}),
        summary("en0", K::wifi, true, {"10.0.0.1"}),       summary("en2", K::ethernet, true, {"10.0.0.3"}),
        summary("en7", K::ethernet, true, {"10.0.0.7"}),   summary("en3", K::ethernet, false, {"10.0.0.4"}),
    };
    const auto names = [](const std::vector<InterfaceSummary>& v) {
        std::vector<std::string> out;
        for (const auto& s : v) out.push_back(s.name);
        return out;
    };
    EXPECT_EQ(names(InterfaceSummary::visible(list, "en7")), (std::vector<std::string>{"en7", "en0", "en2", "en10"}));
    EXPECT_EQ(names(InterfaceSummary::visible(list, std::nullopt)),
              (std::vector<std::string>{"en0", "en2", "en7", "en10"}));
    EXPECT_EQ(names(InterfaceSummary::visible(list, "utun9")), (std::vector<std::string>{"en0", "en2", "en7", "en10"}));
    EXPECT_TRUE(InterfaceSummary::visible({}, "en0").empty());
}

}  // namespace
}  // namespace zentrol
