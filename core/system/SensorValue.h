#pragma once

#include <cstdint>
#include <optional>

#include "core/common/PlistValue.h"

namespace zentrol {

// Loosely typed registry values as numbers and flags; a value of the wrong
// kind, or none, gives nothing.
struct SensorValue {
    // Integers as they are; reals that are finite and below 9.2e18 in
    // magnitude, truncated toward zero.
    static std::optional<int64_t> integer(const PlistValue* value);
    static std::optional<double> real(const PlistValue* value);
    // Booleans, and numbers as "not zero".
    static std::optional<bool> boolean(const PlistValue* value);

    static std::optional<int64_t> integer(const PlistValue::Dictionary& d, const char* key);
    static std::optional<double> real(const PlistValue::Dictionary& d, const char* key);
    static std::optional<bool> boolean(const PlistValue::Dictionary& d, const char* key);
    static const std::string* string(const PlistValue::Dictionary& d, const char* key);
};

// The same conversions under the names the battery readings use.
inline std::optional<int64_t> propertyInt(const PlistValue* value) { return SensorValue::integer(value); }
inline std::optional<double> propertyDouble(const PlistValue* value) { return SensorValue::real(value); }
inline std::optional<bool> propertyBool(const PlistValue* value) { return SensorValue::boolean(value); }
inline std::optional<int64_t> propertyInt(const PlistValue::Dictionary& d, const char* key)
{
    return SensorValue::integer(d, key);
}
inline std::optional<double> propertyDouble(const PlistValue::Dictionary& d, const char* key)
{
    return SensorValue::real(d, key);
}
inline std::optional<bool> propertyBool(const PlistValue::Dictionary& d, const char* key)
{
    return SensorValue::boolean(d, key);
}

}  // namespace zentrol
