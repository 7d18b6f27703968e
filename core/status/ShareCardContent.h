#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/Date.h"
#include "core/common/EnumRaw.h"
#include "core/common/SettingsKeys.h"
#include "core/common/StatusLevel.h"
#include "core/system/ThermalLevel.h"

namespace zentrol {

// What the exported card is drawn on.
enum class ShareCardBackground { dark, light, transparent };

constexpr std::string_view rawValue(ShareCardBackground b)
{
    switch (b) {
    case ShareCardBackground::dark: return "dark";
    case ShareCardBackground::light: return "light";
    case ShareCardBackground::transparent: return "transparent";
    }
    return "dark";
}

template <>
struct EnumCases<ShareCardBackground> {
    static constexpr std::array all{ShareCardBackground::dark, ShareCardBackground::light,
                                    ShareCardBackground::transparent};
};

constexpr std::string_view title(ShareCardBackground b)
{
    switch (b) {
    case ShareCardBackground::dark: return "Dark";
    case ShareCardBackground::light: return "Light";
    case ShareCardBackground::transparent: return "Transparent";
    }
    return "Dark";
}

struct ShareCardBackgroundSetting {
    static constexpr std::string_view defaultsKey = SettingsKeys::shareBackground;
    // The stored raw value read exactly; anything else is dark.
    static ShareCardBackground fromStored(const std::optional<std::string>& stored)
    {
        if (!stored) return ShareCardBackground::dark;
        return fromRawValue<ShareCardBackground>(*stored).value_or(ShareCardBackground::dark);
    }
};

struct ShareCardTile {
    std::string title;  // also its identity
    std::string value;
    std::string unit;
    std::string detail;
    StatusLevel level = StatusLevel::normal;

    friend bool operator==(const ShareCardTile&, const ShareCardTile&) = default;
};

struct ShareCardApp {
    std::string name;  // cleaned
    std::string value;
    double fraction = 0;  // bar length 0–1

    ShareCardApp() = default;
    // Cleans the name; the fraction is limited to 0–1, a non-finite one is 0.
    ShareCardApp(std::string_view name, std::string value, double fraction);

    std::string id() const { return name + "|" + value; }

    friend bool operator==(const ShareCardApp&, const ShareCardApp&) = default;
};

// The card's content: the Mac, the health sentence, up to four tiles and
// five apps, and a time stamp.
struct ShareCardContent {
    static constexpr double imageWidth = 1200;  // points
    static constexpr double imageHeight = 630;
    static constexpr double renderScale = 2;
    static constexpr size_t maxApps = 5;
    static constexpr size_t maxTiles = 4;

    std::string machine;
    std::string sentence;  // cleaned
    StatusLevel level = StatusLevel::normal;
    ThermalLevel thermal = ThermalLevel::nominal;
    std::vector<ShareCardTile> tiles;
    std::vector<ShareCardApp> apps;
    std::string stamp;
    bool isReplay = false;

    ShareCardContent() = default;
    // Cleans the sentence and keeps the first four tiles and five apps.
    ShareCardContent(std::string machine, std::string_view sentence, StatusLevel level, ThermalLevel thermal,
                     std::vector<ShareCardTile> tiles, std::vector<ShareCardApp> apps, std::string stamp,
                     bool isReplay);

    struct TileCandidate {
        TileKind kind = TileKind::cpu;
        ShareCardTile tile;
        bool available = false;
    };
    // CPU and memory first when they have readings, then the most alarming
    // of the others; at most four.
    static std::vector<ShareCardTile> selectTiles(const std::vector<TileCandidate>& candidates);
    // "Zentrol 2024-05-01 at 09.05.png", in the given time zone.
    static std::string fileName(Date date, std::string_view timeZoneID);

    friend bool operator==(const ShareCardContent&, const ShareCardContent&) = default;
};

}  // namespace zentrol
