#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/PlistValue.h"

namespace zentrol {

// The app's settings domain: typed values under "zentrol.…" keys. Values keep
// their stored type; the lenient readers below convert the way the platform's
// user defaults do, for keys that are read as a Bool, a number or a string.
class SettingsStore {
public:
    using Observer = std::function<void(const std::string& key)>;

    virtual ~SettingsStore() = default;

    // The launch-argument layer first, then the stored domain.
    virtual std::optional<PlistValue> object(std::string_view key) const = 0;
    // Stores one value; false (with `lastError`) when it could not be written.
    virtual bool set(std::string_view key, PlistValue value) = 0;
    virtual bool remove(std::string_view key) = 0;
    virtual std::string lastError() const = 0;
    // Every key of the stored domain (not the launch-argument layer), sorted.
    virtual std::vector<std::string> storedKeys() const = 0;

    // Observers hear every key that changed, from this process or another.
    virtual int addObserver(Observer observer) = 0;
    virtual void removeObserver(int token) = 0;

    // Lenient readers. Absent values give false, 0, 0.0 or nothing.
    bool boolValue(std::string_view key) const;
    int64_t integerValue(std::string_view key) const;
    double doubleValue(std::string_view key) const;
    std::optional<std::string> stringValue(std::string_view key) const;
    std::optional<std::string> dataValue(std::string_view key) const;

    // Exact readers: a value of another type counts as absent.
    std::optional<bool> exactBool(std::string_view key) const;
    std::optional<int64_t> exactInteger(std::string_view key) const;
    std::optional<double> exactNumber(std::string_view key) const;  // integer or real

    // Copies a value that could not be read to a fresh key beside it
    // ("KEY.unreadable", then "KEY.unreadable-2", …), never over an earlier
    // one; a value already kept under one of those names is not copied again.
    // The key it is kept under; none when it could not be written.
    std::optional<std::string> keepValueAside(std::string_view key);

    bool setBool(std::string_view key, bool v) { return set(key, PlistValue::boolean(v)); }
    bool setInteger(std::string_view key, int64_t v) { return set(key, PlistValue::integer(v)); }
    bool setDouble(std::string_view key, double v) { return set(key, PlistValue::real(v)); }
    bool setString(std::string_view key, std::string v) { return set(key, PlistValue::string(std::move(v))); }
    bool setData(std::string_view key, std::string bytes) { return set(key, PlistValue::data(std::move(bytes))); }
};

}  // namespace zentrol
