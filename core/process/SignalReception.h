#pragma once

#include <cstdint>
#include <optional>

namespace zentrol {

// How a process would take a signal sent to it now, read right before it is
// asked about or sent: whether it waits stopped, whether a tracer (a
// debugger) holds it, and what its own code does with the signal.
struct SignalReception {
    enum class Disposition : uint8_t {
        byDefault,  // the kernel's default: a signal that ends a program ends it
        caught,     // a handler of its own runs once it runs
        ignored,    // the kernel drops the signal
    };

    bool stopped = false;              // stopped by a signal, or held by its tracer
    std::optional<int32_t> tracerPID;  // the process that traces it, when one does
    Disposition disposition = Disposition::byDefault;

    friend bool operator==(const SignalReception&, const SignalReception&) = default;
};

}  // namespace zentrol
