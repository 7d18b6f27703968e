#include "core/network/ports/DevServerKind.h"

#include "core/common/UnicodeText.h"
#include "core/common/Utf8.h"

namespace zentrol {
namespace {

using namespace std::string_view_literals;

constexpr std::array nodeNames{"node"sv, "nodejs"sv};
constexpr std::array denoNames{"deno"sv};
constexpr std::array bunNames{"bun"sv};
constexpr std::array pythonNames{"python"sv, "uvicorn"sv, "gunicorn"sv, "flask"sv, "django-admin"sv, "jupyter"sv};
constexpr std::array rubyNames{"ruby"sv, "puma"sv, "rails"sv, "unicorn"sv, "bundle"sv};
constexpr std::array javaNames{"java"sv, "gradle"sv, "mvn"sv, "kotlin"sv};
constexpr std::array phpNames{"php"sv, "php-fpm"sv, "artisan"sv};
constexpr std::array dotnetNames{"dotnet"sv};
constexpr std::array elixirNames{"beam.smp"sv, "elixir"sv, "mix"sv, "erl"sv};
constexpr std::array databaseNames{"postgres"sv, "mysqld"sv,     "mongod"sv,   "redis-server"sv,
                                   "mariadbd"sv, "clickhouse"sv, "memcached"sv};
constexpr std::array rustNames{"cargo"sv, "trunk"sv};
constexpr std::array goNames{"go"sv, "air"sv, "gopls"sv};

// The order in which the lists are tried; the first match wins.
constexpr std::array classifyOrder{DevServerKind::node,   DevServerKind::deno,     DevServerKind::bun,
                                   DevServerKind::python, DevServerKind::ruby,     DevServerKind::java,
                                   DevServerKind::php,    DevServerKind::dotnet,   DevServerKind::elixir,
                                   DevServerKind::database, DevServerKind::rust,   DevServerKind::go};

bool passes(std::string_view name, std::string_view candidate)
{
    if (!candidate.starts_with(name)) return false;
    const std::string_view rest = candidate.substr(name.size());
    if (rest.empty()) return true;
    const char c = rest.front();
    if (c == '.' || c == '-' || c == '@') return true;
    const auto points = Utf8::decode(rest.substr(0, std::min<size_t>(rest.size(), 4)));
    return !points.empty() && UnicodeText::isNumeric(points.front());
}

std::string_view lastPathComponent(std::string_view path)
{
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos || path.size() == 1 ? path : path.substr(slash + 1);
}

}  // namespace

std::string_view systemImage(DevServerKind kind)
{
    switch (kind) {
    case DevServerKind::node:
    case DevServerKind::deno:
    case DevServerKind::bun: return "curlybraces";
    case DevServerKind::python: return "chevron.left.forwardslash.chevron.right";
    case DevServerKind::ruby: return "diamond";
    case DevServerKind::java: return "cup.and.saucer";
    case DevServerKind::php: return "globe";
    case DevServerKind::go:
    case DevServerKind::rust:
    case DevServerKind::dotnet:
    case DevServerKind::elixir: return "hammer";
    case DevServerKind::database: return "cylinder.split.1x2";
    case DevServerKind::other: return "server.rack";
    }
    return "server.rack";
}

std::span<const std::string_view> DevServerClassifier::nameList(DevServerKind kind)
{
    switch (kind) {
    case DevServerKind::node: return nodeNames;
    case DevServerKind::deno: return denoNames;
    case DevServerKind::bun: return bunNames;
    case DevServerKind::python: return pythonNames;
    case DevServerKind::ruby: return rubyNames;
    case DevServerKind::java: return javaNames;
    case DevServerKind::go: return goNames;
    case DevServerKind::php: return phpNames;
    case DevServerKind::rust: return rustNames;
    case DevServerKind::dotnet: return dotnetNames;
    case DevServerKind::elixir: return elixirNames;
    case DevServerKind::database: return databaseNames;
    case DevServerKind::other: return {};
    }
    return {};
}

bool DevServerClassifier::matchesAny(std::span<const std::string_view> names, std::string_view executableName,
                                     std::string_view processName)
{
    for (const auto name : names)
        if (passes(name, executableName) || passes(name, processName)) return true;
    return false;
}

std::optional<DevServerKind> DevServerClassifier::classify(std::string_view name,
                                                           const std::optional<std::string>& path,
                                                           const std::vector<std::string>& arguments)
{
    const std::string executable = UnicodeText::lowercased(path ? lastPathComponent(*path) : name);
    const std::string process = UnicodeText::lowercased(name);

    for (const DevServerKind kind : classifyOrder) {
        if (!matchesAny(nameList(kind), executable, process)) continue;
        if (kind == DevServerKind::go && executable == "gopls") return std::nullopt;
        return kind;
    }

    if (path) {
        if (path->find("/go-build") != std::string::npos) return DevServerKind::go;
        if (path->find("/target/debug/") != std::string::npos) return DevServerKind::rust;
        if (path->find("/target/release/") != std::string::npos) return DevServerKind::rust;
    }

    if (arguments.size() >= 2) {
        const std::string script = UnicodeText::lowercased(arguments[1]);
        if (script.ends_with(".js") || script.ends_with(".ts") || script.ends_with(".mjs")) return DevServerKind::node;
    }
    return std::nullopt;
}

}  // namespace zentrol
