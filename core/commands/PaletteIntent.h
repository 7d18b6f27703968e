#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>

#include "core/commands/PaletteVerb.h"
#include "core/process/ProcessSignal.h"

namespace zentrol {

// What one typed palette line asks for. Texts keep the capitals the user typed.
struct PaletteIntent {
    // Apply the verb to the process a pid or name names.
    struct Process {
        PaletteVerb verb;
        std::string text;
        friend bool operator==(const Process&, const Process&) = default;
    };
    struct Signal {
        ProcessSignal signal;
        std::string text;
        friend bool operator==(const Signal&, const Signal&) = default;
    };
    // The whole line, which holds terms of the process filter language.
    struct Filter {
        std::string text;
        friend bool operator==(const Filter&, const Filter&) = default;
    };
    // Who is listening on a port, 1 to 65535.
    struct Port {
        uint16_t port;
        friend bool operator==(const Port&, const Port&) = default;
    };
    // The text after "go to ", "open "…, matched against destinations.
    struct Go {
        std::string text;
        friend bool operator==(const Go&, const Go&) = default;
    };
    // The whole line as search text, possibly empty.
    struct Search {
        std::string text;
        friend bool operator==(const Search&, const Search&) = default;
    };

    std::variant<Process, Signal, Filter, Port, Go, Search> value;

    static PaletteIntent process(PaletteVerb verb, std::string text) { return {Process{verb, std::move(text)}}; }
    static PaletteIntent signal(ProcessSignal signal, std::string text) { return {Signal{signal, std::move(text)}}; }
    static PaletteIntent filter(std::string text) { return {Filter{std::move(text)}}; }
    static PaletteIntent port(uint16_t port) { return {Port{port}}; }
    static PaletteIntent go(std::string text) { return {Go{std::move(text)}}; }
    static PaletteIntent search(std::string text) { return {Search{std::move(text)}}; }

    friend bool operator==(const PaletteIntent&, const PaletteIntent&) = default;
};

}  // namespace zentrol
