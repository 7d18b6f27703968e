#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "core/commands/PaletteDestination.h"
#include "core/commands/PaletteVerb.h"
#include "core/process/ProcessSignal.h"

namespace zentrol {

// One live process as the palette sees it.
struct PaletteProcess {
    int32_t pid = 0;
    std::string name;
    std::optional<double> cpuPercent;  // of one core; absent until measured
    bool isSuspended = false;

    friend bool operator==(const PaletteProcess&, const PaletteProcess&) = default;
};

// What choosing a palette line does.
struct PaletteAction {
    struct Process {
        PaletteVerb verb;
        int32_t pid;
        std::string name;
        friend bool operator==(const Process&, const Process&) = default;
    };
    struct Signal {
        ProcessSignal signal;
        int32_t pid;
        std::string name;
        friend bool operator==(const Signal&, const Signal&) = default;
    };
    struct Port {
        uint16_t port;
        friend bool operator==(const Port&, const Port&) = default;
    };
    struct Go {
        PaletteDestination destination;
        friend bool operator==(const Go&, const Go&) = default;
    };

    std::variant<Process, Signal, Port, Go> value;

    friend bool operator==(const PaletteAction&, const PaletteAction&) = default;
};

// One line of the palette; higher scores rank first.
struct PaletteResult {
    PaletteAction action;
    std::string title;
    std::string subtitle;
    std::string systemImage;  // SF Symbol name
    int score = 0;

    // Made from the action alone: "p-forceQuit-4242", "s-user1-4242",
    // "port-3000", "go-launchAgents".
    std::string id() const;

    friend bool operator==(const PaletteResult&, const PaletteResult&) = default;
};

}  // namespace zentrol
