#include <gtest/gtest.h>

#include "core/common/Base64.h"

namespace zentrol {
namespace {

TEST(Base64, DecodesWhatItEncodes)
{
    for (const std::string& bytes : {std::string(), std::string("f"), std::string("fo"), std::string("foo"),
                                    std::string("\x00\xff\x10 key", 7), std::string(32, '\x7f')}) {
        SCOPED_TRACE(bytes.size());
        EXPECT_EQ(Base64::decoded(Base64::encoded(bytes)), bytes);
    }
}

TEST(Base64, RefusesAnythingButStrictStandardText)
{
    for (const char* text : {"Zm9", "Zm9v\n", "Zm 9v", "Zm9v YmFy", "Zm9-", "Zm9_", "Z===", "=m9v", "Zm=v", "Zm9v=",
                             "Zg==Zg=="}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(Base64::decoded(text).has_value());
    }
    EXPECT_EQ(Base64::decoded("Zg=="), "f");
    EXPECT_EQ(Base64::decoded("Zm8="), "fo");
}

}  // namespace
}  // namespace zentrol
