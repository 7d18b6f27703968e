#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zentrol {

// A program that keeps being started again.
struct RestartLoop {
    std::string key;  // see `makeKey`
    std::string name;
    int64_t relaunches = 0;  // within the last 10 minutes
    std::optional<double> typicalLifetime;
    bool isRunning = false;

    // The owner's uid, a NUL, then the executable path (or the name without one).
    static std::string makeKey(const std::string& name, const std::optional<std::string>& path, uint32_t uid)
    {
        return std::to_string(uid) + std::string(1, '\0') + (path ? *path : name);
    }

    friend bool operator==(const RestartLoop&, const RestartLoop&) = default;
};

}  // namespace zentrol
