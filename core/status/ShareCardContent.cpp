#include "core/status/ShareCardContent.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "core/common/ZonedCalendar.h"
#include "core/status/ShareCardPrivacy.h"

namespace zentrol {

ShareCardApp::ShareCardApp(std::string_view name, std::string value, double fraction)
    : name(ShareCardPrivacy::cleanName(name)), value(std::move(value)),
      fraction(std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0)
{
}

ShareCardContent::ShareCardContent(std::string machine, std::string_view sentence, StatusLevel level,
                                   ThermalLevel thermal, std::vector<ShareCardTile> tiles,
                                   std::vector<ShareCardApp> apps, std::string stamp, bool isReplay)
    : machine(std::move(machine)), sentence(ShareCardPrivacy::cleanSentence(sentence)), level(level),
      thermal(thermal), tiles(std::move(tiles)), apps(std::move(apps)), stamp(std::move(stamp)), isReplay(isReplay)
{
    if (this->tiles.size() > maxTiles) this->tiles.resize(maxTiles);
    if (this->apps.size() > maxApps) this->apps.resize(maxApps);
}

std::vector<ShareCardTile> ShareCardContent::selectTiles(const std::vector<TileCandidate>& candidates)
{
    std::vector<ShareCardTile> selected;
    for (TileKind lead : {TileKind::cpu, TileKind::memory}) {
        const auto it = std::find_if(candidates.begin(), candidates.end(),
                                     [&](const TileCandidate& c) { return c.kind == lead && c.available; });
        if (it != candidates.end()) selected.push_back(it->tile);
    }
    std::vector<const TileCandidate*> others;
    for (const TileCandidate& c : candidates)
        if (c.available && c.kind != TileKind::cpu && c.kind != TileKind::memory) others.push_back(&c);
    const auto position = [](TileKind kind) {
        static constexpr TileKind order[] = {TileKind::disk, TileKind::network, TileKind::gpu, TileKind::thermal,
                                             TileKind::battery};
        const auto it = std::find(std::begin(order), std::end(order), kind);
        return it == std::end(order) ? 99 : static_cast<int>(it - std::begin(order));
    };
    std::stable_sort(others.begin(), others.end(), [&](const TileCandidate* a, const TileCandidate* b) {
        if (a->tile.level != b->tile.level) return a->tile.level > b->tile.level;
        return position(a->kind) < position(b->kind);
    });
    for (const TileCandidate* c : others) selected.push_back(c->tile);
    if (selected.size() > maxTiles) selected.resize(maxTiles);
    return selected;
}

std::string ShareCardContent::fileName(Date date, std::string_view timeZoneID)
{
    const auto f = ZonedCalendar(timeZoneID).fields(date).value_or(ZonedCalendar::Fields{});
    return fmt::format("Zentrol {:04d}-{:02d}-{:02d} at {:02d}.{:02d}.png", f.year, f.month, f.day, f.hour, f.minute);
}

}  // namespace zentrol
