#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/Date.h"
#include "core/common/EnumRaw.h"

namespace zentrol {

// What kind of development server a process is. The raw value is the
// display text.
enum class DevServerKind { node, deno, bun, python, ruby, java, go, php, rust, dotnet, elixir, database, other };

constexpr std::string_view rawValue(DevServerKind kind)
{
    switch (kind) {
    case DevServerKind::node: return "Node";
    case DevServerKind::deno: return "Deno";
    case DevServerKind::bun: return "Bun";
    case DevServerKind::python: return "Python";
    case DevServerKind::ruby: return "Ruby";
    case DevServerKind::java: return "Java";
    case DevServerKind::go: return "Go";
    case DevServerKind::php: return "PHP";
    case DevServerKind::rust: return "Rust";
    case DevServerKind::dotnet: return ".NET";
    case DevServerKind::elixir: return "Elixir";
    case DevServerKind::database: return "Database";
    case DevServerKind::other: return "Server";
    }
    return "Server";
}

template <>
struct EnumCases<DevServerKind> {
    static constexpr std::array all{DevServerKind::node,   DevServerKind::deno,     DevServerKind::bun,
                                    DevServerKind::python, DevServerKind::ruby,     DevServerKind::java,
                                    DevServerKind::go,     DevServerKind::php,      DevServerKind::rust,
                                    DevServerKind::dotnet, DevServerKind::elixir,   DevServerKind::database,
                                    DevServerKind::other};
};

// The system symbol drawn for a kind.
std::string_view systemImage(DevServerKind kind);

// Recognises development servers by executable name, process name, path
// hints and the script a runtime was started with.
struct DevServerClassifier {
    // The lower-case names tested for one kind, in list order.
    static std::span<const std::string_view> nameList(DevServerKind kind);

    // True when the executable name (or else the process name) begins with a
    // listed name followed by nothing, a digit, ".", "-" or "@".
    static bool matchesAny(std::span<const std::string_view> names, std::string_view executableName,
                           std::string_view processName);

    // Never `other`.
    static std::optional<DevServerKind> classify(std::string_view name, const std::optional<std::string>& path,
                                                 const std::vector<std::string>& arguments);
};

// One development-server process; its identity is `pid`.
struct DevProcess {
    int32_t pid = 0;
    std::string name;
    DevServerKind kind = DevServerKind::other;
    std::optional<std::string> cwd;
    std::vector<uint16_t> ports;  // TCP listening ports
    std::optional<double> cpuPercent;
    std::optional<uint64_t> memoryBytes;
    std::optional<Date> startTime;

    friend bool operator==(const DevProcess&, const DevProcess&) = default;
};

}  // namespace zentrol
