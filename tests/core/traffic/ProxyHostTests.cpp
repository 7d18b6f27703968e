#include <gtest/gtest.h>

#include "core/traffic/ProxyHost.h"

namespace zentrol {
namespace {

TEST(ProxyHost, ReadsEverySpellingOfAnAddressAsTheResolverDoes)
{
    struct Case {
        std::string written;
        std::string text;
    };
    for (const auto& c : std::vector<Case>{
             // IPv4 in each form inet_aton takes.
             {"10.0.0.5", "10.0.0.5"}, {"10.5", "10.0.0.5"}, {"10.0.5", "10.0.0.5"}, {"167772165", "10.0.0.5"},
             {"0xa000005", "10.0.0.5"}, {"0XA000005", "10.0.0.5"}, {"012.0.0.5", "10.0.0.5"},
             {"0x0a.0.0.05", "10.0.0.5"}, {"127.1", "127.0.0.1"}, {"2130706433", "127.0.0.1"},
             {"0x7f000001", "127.0.0.1"}, {"0x7f.1", "127.0.0.1"}, {"0", "0.0.0.0"},
             {"4294967295", "255.255.255.255"}, {"1.2.65535", "1.2.255.255"},
             // Four plain parts keep their text; a leading zero reads octal.
             {"0.0.0.0", "0.0.0.0"}, {"255.255.255.255", "255.255.255.255"}, {"192.168.100.9", "192.168.100.9"},
             {"10.00.0.5", "10.0.0.5"}, {"1.2.3.010", "1.2.3.8"}, {"1.02.3.4", "1.2.3.4"}, {"001.2.3.4", "1.2.3.4"},
             {"1.2.3.0", "1.2.3.0"}, {"1.2.3", "1.2.0.3"}, {"1.2.3.00", "1.2.3.0"},
             // A final dot does not make an address a name.
             {"10.0.0.5.", "10.0.0.5"},
             // IPv6 with or without brackets; IPv4-mapped as IPv4.
             {"[::ffff:10.0.0.5]", "10.0.0.5"}, {"::ffff:a00:5", "10.0.0.5"}, {"[::ffff:127.0.0.1]", "127.0.0.1"},
             {"2001:db8::5", "2001:db8::5"}, {"[2001:db8:0:0::5]", "2001:db8::5"}, {"2001:DB8:0:0:0:0:0:5", "2001:db8::5"},
             {"[::1]", "::1"}, {"::", "::"}, {"fe80::1%eth0", "fe80::1%eth0"}, {"[fe80::1%lo]", "fe80::1%lo"},
             {"::ffff:10.0.0.5%eth0", "10.0.0.5"}}) {
        SCOPED_TRACE(c.written);
        const auto host = ProxyHost::read(c.written);
        ASSERT_TRUE(host);
        EXPECT_EQ(host->text, c.text);
        EXPECT_TRUE(host->isAddress());
        EXPECT_EQ(ProxyHost::readAddress(c.written), host->address);
    }
    EXPECT_EQ(ProxyHost::readAddress("167772165"), ProxyHost::readAddress("[::ffff:10.0.0.5]"));
}

TEST(ProxyHost, ReadsNamesLowerCasedWithoutOneFinalDot)
{
    struct Case {
        std::string written;
        std::string text;
    };
    for (const auto& c : std::vector<Case>{{"Blocked.Test.", "blocked.test"},
                                           {"blocked.test", "blocked.test"},
                                           {"blocked.test..", "blocked.test."},
                                           {"LOCALHOST", "localhost"},
                                           // Not an address to inet_aton: a name the resolver looks up.
                                           {"256.1.1.1", "256.1.1.1"},
                                           {"1.2.3.4.5", "1.2.3.4.5"},
                                           {"1.2.3.256", "1.2.3.256"},
                                           {"1.2.3.1234", "1.2.3.1234"},
                                           {"1..2.3", "1..2.3"},
                                           {"1.2.3.4a", "1.2.3.4a"},
                                           {"Long.Example.TEST", "long.example.test"},
                                           {"4294967296", "4294967296"},
                                           {"08", "08"},
                                           {"0x", "0x"},
                                           {"1.2.3.0x", "1.2.3.0x"}}) {
        SCOPED_TRACE(c.written);
        const auto host = ProxyHost::read(c.written);
        ASSERT_TRUE(host);
        EXPECT_EQ(host->text, c.text);
        EXPECT_FALSE(host->isAddress());
    }
}

TEST(ProxyHost, RefusesWhatTheResolverWouldCutOrMisread)
{
    for (const std::string& written :
         {std::string(), std::string("blocked.test\0.x", 15), std::string("a\x01" "b"), std::string("a\x7f" "b"),
          std::string("tab\there"), std::string("line\r\n"), std::string("."), std::string("::1::2"),
          std::string("shop.test:8080"), std::string("fe80::1%"), std::string("fe80::1%e/t"), std::string("[[::1]]"),
          std::string("[::1 ]"),
          // Control bytes anywhere in a longer host.
          std::string("\x01long.example.test"), std::string("long.exa\x1fmple.test"), std::string("long.example.tes\x7f"),
          std::string("long.example.test\x7f"), std::string("long.example.test\x7f.") , std::string("long.example\0.test", 18)}) {
        SCOPED_TRACE(written);
        EXPECT_FALSE(ProxyHost::read(written));
    }
    EXPECT_TRUE(ProxyHost::holdsControl(std::string("a\0b", 3)));
    EXPECT_TRUE(ProxyHost::holdsControl("\x1f"));
    EXPECT_FALSE(ProxyHost::holdsControl("bücher.test"));
    EXPECT_FALSE(ProxyHost::holdsControl("~ !long.example.test\x80\xff"));
}

TEST(ProxyHost, WritesIPv6InItsShortestStandardForm)
{
    struct Case {
        std::string written;
        std::string text;
    };
    for (const auto& c : std::vector<Case>{{"0:0:0:0:0:0:0:1", "::1"},
                                           {"1:0:0:1:0:0:0:1", "1:0:0:1::1"},
                                           {"1:0:0:2:3:0:0:4", "1::2:3:0:0:4"},
                                           {"1:2:3:4:5:6:7:0", "1:2:3:4:5:6:7:0"},
                                           {"1:0:3:4:5:6:7:8", "1:0:3:4:5:6:7:8"},
                                           {"0:0:0:0:0:0:0:0", "::"},
                                           {"abcd:0:0:0:0:0:0:0", "abcd::"}}) {
        SCOPED_TRACE(c.written);
        const auto address = ProxyHost::readAddress(c.written);
        ASSERT_TRUE(address);
        EXPECT_EQ(ProxyHost::addressText(*address), c.text);
    }
}

}  // namespace
}  // namespace zentrol
