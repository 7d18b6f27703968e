#pragma once

#include <optional>
#include <string>

#include "core/common/Expected.h"

namespace zentrol {

// The app's own login item: whether the session starts it at login.
class LoginItem {
public:
    enum class Status { notRegistered, enabled };

    // Started at login, the app is given this argument.
    static constexpr const char* launchArgument = "--launched-at-login";

    virtual ~LoginItem() = default;
    virtual Status status() const = 0;
    // Failures carry the sentence to show.
    virtual Expected<void, std::string> registerItem() = 0;
    virtual Expected<void, std::string> unregisterItem() = 0;
    // What stands in the item's place when it can't be read (the status then
    // says not registered), and what turning the item on does with it; or,
    // once that was done, where it was kept. Nothing when there is no damage.
    virtual std::optional<std::string> damage() const { return std::nullopt; }
};

}  // namespace zentrol
