#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/alerts/AlertKind.h"

namespace zentrol {

// One alert that an engine raised.
struct AlertFiring {
    // The app name of machine-wide alerts; ignoring or snoozing it silences them.
    static constexpr std::string_view systemAppName = "macOS";

    AlertKind kind = AlertKind::cpu;
    int32_t pid = 0;           // 0 for machine-wide kinds
    std::string name;          // the process, or the startup volume for lowDisk
    std::string app;           // the process's app, or its name
    double value = 0;          // the reading, in the kind's threshold unit (devIdle: idle seconds)
    double sustainedSeconds = 0;
    std::optional<std::string> detail;

    // The notification's title and body.
    std::string title() const;
    std::string message() const;

    friend bool operator==(const AlertFiring&, const AlertFiring&) = default;
};

}  // namespace zentrol
