#include "Zentrol/Live/ZentrolNavigation.h"

#include "core/process/ProcessSample.h"

namespace zentrol {

std::string_view title(ZentrolSection section)
{
    switch (section) {
    case ZentrolSection::overview: return "Overview";
    case ZentrolSection::processes: return "Processes";
    case ZentrolSection::timeline: return "Timeline";
    case ZentrolSection::ports: return "Ports";
    case ZentrolSection::projects: return "Projects";
    case ZentrolSection::launchAgents: return "Launch Agents";
    case ZentrolSection::network: return "Network";
    case ZentrolSection::optimize: return "Optimize";
    }
    return "Overview";
}

namespace {

template <class T, class Signal>
void assign(ZentrolNavigation* owner, T& field, T value, Signal signal)
{
    if (field == value) return;
    field = std::move(value);
    emit(owner->*signal)();
}

}  // namespace

void ZentrolNavigation::setSection(ZentrolSection section) { assign(this, section_, section, &ZentrolNavigation::sectionChanged); }
void ZentrolNavigation::setFocusedTile(std::optional<TileKind> tile)
{
    assign(this, focusedTile_, tile, &ZentrolNavigation::focusedTileChanged);
}
void ZentrolNavigation::setSelection(std::optional<int32_t> pid)
{
    if (selection_ == pid) return;
    setSelection(pid, std::nullopt);
}

void ZentrolNavigation::setSelection(std::optional<int32_t> pid, std::optional<Date> start)
{
    if (!pid) start.reset();
    if (selection_ == pid && selectionStart_.has_value() == start.has_value() && isSameProcess(selectionStart_, start))
        return;
    selection_ = pid;
    selectionStart_ = start;
    emit selectionChanged();
}
void ZentrolNavigation::setShowInspector(bool show) { assign(this, showInspector_, show, &ZentrolNavigation::showInspectorChanged); }
void ZentrolNavigation::setShowPalette(bool show) { assign(this, showPalette_, show, &ZentrolNavigation::showPaletteChanged); }
void ZentrolNavigation::setPortQuery(std::string query)
{
    assign(this, portQuery_, std::move(query), &ZentrolNavigation::portQueryChanged);
}

void ZentrolNavigation::go(PaletteDestination destination)
{
    using D = PaletteDestination;
    switch (destination) {
    case D::overview:
        setSection(ZentrolSection::overview);
        setFocusedTile(std::nullopt);
        return;
    case D::processes: setSection(ZentrolSection::processes); return;
    case D::timeline: setSection(ZentrolSection::timeline); return;
    case D::ports: setSection(ZentrolSection::ports); return;
    case D::projects: setSection(ZentrolSection::projects); return;
    case D::launchAgents: setSection(ZentrolSection::launchAgents); return;
    case D::cpu:
    case D::memory:
    case D::disk:
    case D::network:
    case D::gpu:
    case D::thermal:
    case D::battery:
        setSection(ZentrolSection::overview);
        // The seven metric destinations share their raw values with the tiles.
        setFocusedTile(fromRawValue<TileKind>(rawValue(destination)));
        return;
    case D::settings: return;
    }
}

void ZentrolNavigation::choose(ZentrolSection section)
{
    setSection(section);
    if (section == ZentrolSection::overview && focusedTile_) setFocusedTile(std::nullopt);
}

}  // namespace zentrol
