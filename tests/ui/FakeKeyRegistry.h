#pragma once

#include <set>
#include <string>

#include "zentrol/desktop/GlobalKeyRegistry.h"

namespace zentrol {

// The desktop's key grabs as a list; `refused` are held by another app.
class FakeKeyRegistry final : public GlobalKeyRegistry {
public:
    // Kept by the test, so what is held can be seen after the registry goes.
    std::set<int>& grabbed;
    std::set<int> refused;

    explicit FakeKeyRegistry(std::set<int>& held) : grabbed(held) {}
    Expected<void, std::string> grab(QKeyCombination keys) override
    {
        if (refused.contains(keys.toCombined())) return Unexpected{std::string("Another app already uses this shortcut.")};
        grabbed.insert(keys.toCombined());
        return {};
    }
    void release(QKeyCombination keys) override { grabbed.erase(keys.toCombined()); }
    // A press and release anywhere on the desktop.
    void type(QKeyCombination keys)
    {
        if (grabbed.contains(keys.toCombined()) && onReleased) onReleased(keys);
    }
};

}  // namespace zentrol
