#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/common/SettingsKeys.h"

namespace zentrol {

// The apps the Quit App action quits without asking: trimmed names of at most
// 80 characters, at most 50, no two alike ignoring case and accents, sorted.
struct QuitAllowList {
    static constexpr std::string_view defaultsKey = SettingsKeys::quitAllowList;
    static constexpr size_t maxCount = 50;
    static constexpr size_t maxLength = 80;

    std::vector<std::string> apps;

    QuitAllowList() = default;
    explicit QuitAllowList(const std::vector<std::string>& names) : apps(normalized(names)) {}

    // Any names brought under the rules; when more than 50 distinct names
    // come in, the first 50 in the given order are kept.
    static std::vector<std::string> normalized(const std::vector<std::string>& names);
    // The name trimmed, folded for case and accents: "SLÁCK " matches "slack".
    static std::string matchKey(std::string_view name);

    void add(std::string_view name);
    void remove(std::string_view name);
    bool contains(std::string_view name) const;
    bool needsConfirmation(std::string_view name) const { return !contains(name); }

    // {"apps": [...]}; nothing when it cannot be written.
    std::optional<std::string> encoded() const;
    // The stored form brought under the rules; anything else gives the empty
    // list. A name that is not text is skipped, the others kept.
    static QuitAllowList decode(std::optional<std::string_view> data);
    // The stored form as it stands, without the rules: "apps" is required.
    nlohmann::json toJSON() const;
    static std::optional<QuitAllowList> fromJSON(const nlohmann::json& object);

    friend bool operator==(const QuitAllowList&, const QuitAllowList&) = default;
};

}  // namespace zentrol
