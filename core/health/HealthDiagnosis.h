#pragma once

#include <map>
#include <optional>
#include <string>

#include "core/common/Date.h"
#include "core/common/StatusLevel.h"
#include "core/health/HealthCondition.h"
#include "core/health/HealthSnapshot.h"

namespace zentrol {

// The one sentence shown for the machine, with its severity and the app to blame.
struct HealthDiagnosis {
    std::optional<HealthCondition> condition;  // absent when calm
    StatusLevel level = StatusLevel::normal;
    std::string sentence;
    std::optional<HealthApp> focusApp;

    static const HealthDiagnosis& calm();

    bool isCalm() const { return !condition; }
    std::optional<TileKind> tile() const
    {
        if (!condition) return std::nullopt;
        return zentrol::tile(*condition);
    }

    friend bool operator==(const HealthDiagnosis&, const HealthDiagnosis&) = default;
};

// What the tracker remembers between snapshots.
struct HealthHistory {
    // Which app a present condition names, and since when.
    struct FocusMark {
        std::string name;
        Date since;
        friend bool operator==(const FocusMark&, const FocusMark&) = default;
    };

    std::map<HealthCondition, Date> conditionSince;
    std::map<HealthCondition, FocusMark> focusSince;

    friend bool operator==(const HealthHistory&, const HealthHistory&) = default;
};

}  // namespace zentrol
