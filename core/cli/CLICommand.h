#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/common/Date.h"
#include "core/common/EnumRaw.h"

namespace zentrol {

// What `zentrol top` ranks by.
enum class CLITopMetric { cpu, memory, disk };

constexpr std::string_view rawValue(CLITopMetric metric)
{
    switch (metric) {
    case CLITopMetric::cpu: return "cpu";
    case CLITopMetric::memory: return "memory";
    case CLITopMetric::disk: return "disk";
    }
    return "cpu";
}

template <>
struct EnumCases<CLITopMetric> {
    static constexpr std::array all{CLITopMetric::cpu, CLITopMetric::memory, CLITopMetric::disk};
};

// The process `zentrol inspect` names: a pid, or a name to look up.
struct CLITarget {
    std::variant<int32_t, std::string> value;

    static CLITarget pid(int32_t pid) { return {pid}; }
    static CLITarget name(std::string name) { return {std::move(name)}; }
    const int32_t* pidValue() const { return std::get_if<int32_t>(&value); }
    const std::string* nameValue() const { return std::get_if<std::string>(&value); }

    friend bool operator==(const CLITarget&, const CLITarget&) = default;
};

// What `zentrol history` asks about: one moment, or a span.
struct CLIHistoryQuery {
    struct At {
        Date date;
        friend bool operator==(const At&, const At&) = default;
    };
    struct Range {
        Date from;
        Date to;
        friend bool operator==(const Range&, const Range&) = default;
    };
    std::variant<At, Range> value;

    static CLIHistoryQuery at(Date date) { return {At{date}}; }
    static CLIHistoryQuery range(Date from, Date to) { return {Range{from, to}}; }

    friend bool operator==(const CLIHistoryQuery&, const CLIHistoryQuery&) = default;
};

// One command of the program with what it needs.
struct CLICommand {
    struct Top {
        CLITopMetric metric = CLITopMetric::cpu;
        int64_t count = 10;
        bool processes = false;
        friend bool operator==(const Top&, const Top&) = default;
    };
    struct Port {
        uint16_t port = 0;
        friend bool operator==(const Port&, const Port&) = default;
    };
    struct Ports {
        bool includeUDP = false;
        friend bool operator==(const Ports&, const Ports&) = default;
    };
    struct Inspect {
        CLITarget target;
        friend bool operator==(const Inspect&, const Inspect&) = default;
    };
    struct History {
        CLIHistoryQuery query;
        friend bool operator==(const History&, const History&) = default;
    };
    struct Stop {
        int32_t pid = 0;
        bool force = false;
        bool assumeYes = false;
        friend bool operator==(const Stop&, const Stop&) = default;
    };
    struct Help {
        std::optional<std::string> topic;
        friend bool operator==(const Help&, const Help&) = default;
    };
    struct Status {
        friend bool operator==(const Status&, const Status&) = default;
    };
    struct Projects {
        friend bool operator==(const Projects&, const Projects&) = default;
    };
    struct Check {
        friend bool operator==(const Check&, const Check&) = default;
    };
    struct Version {
        friend bool operator==(const Version&, const Version&) = default;
    };

    std::variant<Top, Port, Ports, Inspect, History, Stop, Help, Status, Projects, Check, Version> value;

    // Whether the command reads the machine's present state, rather than the
    // history file or nothing at all.
    bool needsSnapshot() const
    {
        return !std::holds_alternative<History>(value) && !std::holds_alternative<Help>(value) &&
               !std::holds_alternative<Version>(value);
    }
    template <class T>
    const T* as() const
    {
        return std::get_if<T>(&value);
    }

    friend bool operator==(const CLICommand&, const CLICommand&) = default;
};

// One parsed invocation.
struct CLIInvocation {
    CLICommand command;
    bool json = false;

    friend bool operator==(const CLIInvocation&, const CLIInvocation&) = default;
};

// The program's exit statuses.
enum class CLIExitCode : int32_t { ok = 0, warning = 1, critical = 2, usage = 64, refused = 69 };

inline constexpr std::array allCLIExitCodes{CLIExitCode::ok, CLIExitCode::warning, CLIExitCode::critical,
                                            CLIExitCode::usage, CLIExitCode::refused};

constexpr int32_t rawValue(CLIExitCode code) { return static_cast<int32_t>(code); }

constexpr std::optional<CLIExitCode> cliExitCodeFromRaw(int32_t raw)
{
    for (CLIExitCode code : allCLIExitCodes)
        if (rawValue(code) == raw) return code;
    return std::nullopt;
}

}  // namespace zentrol
