#include <gtest/gtest.h>

#include "core/network/ports/DevServerKind.h"

namespace zentrol {
namespace {

struct Case {
    std::string name;
    std::optional<std::string> path;
    std::vector<std::string> arguments;
    std::optional<DevServerKind> kind;
};

TEST(DevServerClassifier, RecognisesServersByNamePathAndScript)
{
    using K = DevServerKind;
    const std::vector<Case> cases = {
        {"node", "/usr/local/bin/node", {}, K::node},
        {"Python", "/Library/Frameworks/Python.framework/Resources/Python.app/Contents/MacOS/Python", {}, K::python},
        {"python3.11", std::nullopt, {}, K::python},
        {"node@20", std::nullopt, {}, K::node},
        {"php-fpm", std::nullopt, {}, K::php},
        {"ruby-3.3", std::nullopt, {}, K::ruby},
        {"nodemon", std::nullopt, {}, std::nullopt},
        {"javac", std::nullopt, {}, std::nullopt},
        {"mixer", std::nullopt, {}, std::nullopt},
        {"bundler", std::nullopt, {}, std::nullopt},
        {"gopls", std::nullopt, {}, std::nullopt},
        {"go", std::nullopt, {}, K::go},
        {"air", std::nullopt, {}, K::go},
        {"cargo", std::nullopt, {}, K::rust},
        {"myapp", "/Users/me/app/target/debug/myapp", {}, K::rust},
        {"myapp", "/Users/me/app/target/release/myapp", {}, K::rust},
        {"myapp", "/Users/me/app/TARGET/DEBUG/myapp", {}, std::nullopt},
        {"main", "/private/var/folders/x/go-build123/b001/exe/main", {}, K::go},
        {"go", "/Users/me/app/target/release/go", {}, K::go},
        {"redis-server", std::nullopt, {}, K::database},
        {"mongodb", std::nullopt, {}, std::nullopt},
        {"x", std::nullopt, {"x", "server.MJS"}, K::node},
        {"x", std::nullopt, {"server.js"}, std::nullopt},
        {"java", "/opt/bin/launcher", {}, K::java},
        {"beam.smp", std::nullopt, {}, K::elixir},
        {"dotnet", std::nullopt, {}, K::dotnet},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DevServerClassifier::classify(c.name, c.path, c.arguments), c.kind) << c.name << " " << c.path.value_or("");
}

TEST(DevServerKind, RawValuesAndImages)
{
    EXPECT_EQ(fromRawValue<DevServerKind>("node"), std::nullopt);
    EXPECT_EQ(fromRawValue<DevServerKind>("Node"), DevServerKind::node);
    EXPECT_EQ(fromRawValue<DevServerKind>(".NET"), DevServerKind::dotnet);
    EXPECT_EQ(rawValue(DevServerKind::other), "Server");
    EXPECT_EQ(EnumCases<DevServerKind>::all.size(), 13u);
    EXPECT_EQ(systemImage(DevServerKind::database), "cylinder.split.1x2");
    EXPECT_EQ(systemImage(DevServerKind::bun), "curlybraces");
}

}  // namespace
}  // namespace zentrol
