#pragma once

#include <string>
#include <vector>

#include "core/system/SMCValue.h"
#include "core/system/SensorGroup.h"
#include "core/system/SensorSnapshot.h"

namespace zentrol {

// The SMC temperature keys the app reads, in priority order: when two keys
// share a label the earlier one wins.
struct SMCSensorCatalog {
    struct Entry {
        std::string key;
        SensorGroup group = SensorGroup::system;
        std::string label;

        friend bool operator==(const Entry&, const Entry&) = default;
    };

    static constexpr size_t fixedEntryCount = 31;
    static constexpr int perCoreEntryCount = 12;

    // 31 fixed keys, then TC1C…TCCC for cores 1 to 12. Built once.
    static const std::vector<Entry>& entries();

    // Plausible values in catalog order, one reading per label; a key with an
    // implausible value leaves its label to a later key.
    static std::vector<TemperatureReading> readings(const SMCKeyValues& values);
};

}  // namespace zentrol
