#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/alerts/QuitAllowList.h"

namespace zentrol {
namespace {

using Names = std::vector<std::string>;

TEST(QuitAllowListTest, NormalisesNames)
{
    EXPECT_EQ(QuitAllowList({"Zoom", "  zoom  ", "", "   ", "Álbum"}).apps, (Names{"Álbum", "Zoom"}));
    EXPECT_EQ(QuitAllowList({"Bartender", "alfred", "\tSlack\n"}).apps, (Names{"alfred", "Bartender", "Slack"}));
    const std::string long100(100, 'x');
    EXPECT_EQ(QuitAllowList({long100}).apps, (Names{std::string(80, 'x')}));
    // Characters as a person sees them: "é" written as e + combining accent is one.
    std::string accented;
    for (int i = 0; i < 81; ++i) accented += "e\xCC\x81";
    EXPECT_EQ(QuitAllowList({accented}).apps.at(0).size(), 80u * 3);
}

TEST(QuitAllowListTest, MatchesIgnoringCaseAndAccents)
{
    QuitAllowList list({"slack"});
    list.add("Slack");
    list.add("  SLÁCK ");
    EXPECT_EQ(list.apps, (Names{"slack"}));
    EXPECT_TRUE(list.contains(" SLACK "));
    EXPECT_FALSE(list.needsConfirmation(" SLACK "));
    EXPECT_FALSE(list.contains(""));
    EXPECT_FALSE(list.contains("   "));
    EXPECT_TRUE(list.needsConfirmation("   "));

    QuitAllowList two({"Slack", "Zoom"});
    two.remove("SLACK");
    two.remove("Nothing");
    EXPECT_EQ(two.apps, (Names{"Zoom"}));
}

TEST(QuitAllowListTest, KeepsTheFirstFifty)
{
    Names many;
    for (int i = 59; i >= 0; --i) many.push_back("app" + std::to_string(100 + i));
    QuitAllowList list(many);
    ASSERT_EQ(list.apps.size(), 50u);
    EXPECT_EQ(list.apps.front(), "app110") << "the first 50 given, sorted";
    list.add("aaa");
    EXPECT_EQ(list.apps.size(), 50u);
    EXPECT_EQ(list.apps.front(), "app110");

    nlohmann::json stored{{"apps", many}};
    EXPECT_EQ(QuitAllowList::decode(stored.dump()), list);
}

TEST(QuitAllowListTest, StoredForm)
{
    const QuitAllowList list({"Zoom", "Arc"});
    const auto data = list.encoded();
    ASSERT_TRUE(data);
    EXPECT_EQ(*data, R"({"apps":["Arc","Zoom"]})");
    EXPECT_EQ(QuitAllowList::decode(*data), list);
    EXPECT_EQ(QuitAllowList::decode(std::nullopt), QuitAllowList{});
    EXPECT_EQ(QuitAllowList::decode(std::string_view("{}")), QuitAllowList{});
    EXPECT_EQ(QuitAllowList::decode(std::string_view("not json")), QuitAllowList{});
    EXPECT_EQ(QuitAllowList::decode(std::string_view(R"({"apps":["Zoom",7,"Arc"]})")).apps, (Names{"Arc", "Zoom"}))
        << "one bad name costs only that name";

    const auto raw = QuitAllowList::fromJSON(nlohmann::json{{"apps", {"  b", "a"}}});
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->apps, (Names{"  b", "a"})) << "the type's own coding takes names as they stand";
    EXPECT_EQ(QuitAllowList::fromJSON(nlohmann::json::object()), std::nullopt);
}

}  // namespace
}  // namespace zentrol
