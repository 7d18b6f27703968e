#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "core/common/Date.h"
#include "core/system/PowerAssertion.h"

namespace zentrol {

// Gives a start to assertions the platform reports without one (logind's
// inhibitors carry none): the time this tracker first saw the assertion, or
// the holding process's start time when that is later (the pid was reused
// by a newer process). An assertion that disappears is forgotten, so one
// taken again later starts anew.
class AssertionStartTracker {
public:
    using StartTimeLookup = std::function<std::optional<Date>(int32_t pid)>;

    std::vector<PowerAssertion> stamp(std::vector<PowerAssertion> assertions, Date now, const StartTimeLookup& processStart);

private:
    // pid, type, reason, and the occurrence among identical ones.
    using Key = std::tuple<int32_t, std::string, std::string, int>;
    std::map<Key, Date> firstSeen_;
};

}  // namespace zentrol
