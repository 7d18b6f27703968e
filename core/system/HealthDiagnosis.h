#pragma once

#include <string>

#include "core/history/StatusLevel.h"

namespace zentrol {

// The machine's health in one sentence, with how bad it is.
struct HealthDiagnosis {
    StatusLevel level = StatusLevel::normal;
    std::string sentence;

    static HealthDiagnosis calm() { return {StatusLevel::normal, "All calm."}; }

    friend bool operator==(const HealthDiagnosis&, const HealthDiagnosis&) = default;
};

}  // namespace zentrol
