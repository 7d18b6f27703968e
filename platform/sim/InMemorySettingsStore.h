#pragma once

#include <map>
#include <mutex>

#include "zentrol/platform/SettingsStore.h"

namespace zentrol {

// A settings domain that lives only in memory: for tests, and for snapshot
// mode, where nothing the user stored may change.
class InMemorySettingsStore final : public SettingsStore {
public:
    InMemorySettingsStore() = default;
    explicit InMemorySettingsStore(PlistValue::Dictionary values) : values_(std::move(values)) {}

    std::optional<PlistValue> object(std::string_view key) const override;
    bool set(std::string_view key, PlistValue value) override;
    bool remove(std::string_view key) override;
    std::string lastError() const override { return {}; }
    std::vector<std::string> storedKeys() const override;
    int addObserver(Observer observer) override;
    void removeObserver(int token) override;

private:
    void notify(const std::string& key);

    mutable std::mutex mutex_;
    PlistValue::Dictionary values_;
    std::map<int, Observer> observers_;
    int nextToken_ = 1;
};

}  // namespace zentrol
