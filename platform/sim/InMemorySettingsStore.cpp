#include "platform/sim/InMemorySettingsStore.h"

namespace zentrol {

std::optional<PlistValue> InMemorySettingsStore::object(std::string_view key) const
{
    std::lock_guard guard(mutex_);
    const auto it = values_.find(std::string(key));
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

std::vector<std::string> InMemorySettingsStore::storedKeys() const
{
    std::lock_guard guard(mutex_);
    std::vector<std::string> keys;
    keys.reserve(values_.size());
    for (const auto& [key, value] : values_) keys.push_back(key);
    return keys;
}

bool InMemorySettingsStore::set(std::string_view key, PlistValue value)
{
    {
        std::lock_guard guard(mutex_);
        values_.insert_or_assign(std::string(key), std::move(value));
    }
    notify(std::string(key));
    return true;
}

bool InMemorySettingsStore::remove(std::string_view key)
{
    {
        std::lock_guard guard(mutex_);
        values_.erase(std::string(key));
    }
    notify(std::string(key));
    return true;
}

int InMemorySettingsStore::addObserver(Observer observer)
{
    std::lock_guard guard(mutex_);
    const int token = nextToken_++;
    observers_.emplace(token, std::move(observer));
    return token;
}

void InMemorySettingsStore::removeObserver(int token)
{
    std::lock_guard guard(mutex_);
    observers_.erase(token);
}

void InMemorySettingsStore::notify(const std::string& key)
{
    std::map<int, Observer> observers;
    {
        std::lock_guard guard(mutex_);
        observers = observers_;
    }
    for (auto& [token, observer] : observers) observer(key);
}

}  // namespace zentrol
