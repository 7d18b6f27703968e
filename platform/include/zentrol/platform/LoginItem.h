#pragma once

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
};

}  // namespace zentrol
