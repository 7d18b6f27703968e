#pragma once

#include <QObject>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/commands/PaletteDestination.h"
#include "core/common/Date.h"
#include "core/common/EnumRaw.h"
#include "core/common/StatusLevel.h"

namespace zentrol {

// The main window's sections, in the order of the Go menu (Ctrl+1 … Ctrl+8)
// and the sidebar.
enum class ZentrolSection { overview, processes, timeline, ports, projects, launchAgents, network, optimize };

constexpr std::string_view rawValue(ZentrolSection section)
{
    switch (section) {
    case ZentrolSection::overview: return "overview";
    case ZentrolSection::processes: return "processes";
    case ZentrolSection::timeline: return "timeline";
    case ZentrolSection::ports: return "ports";
    case ZentrolSection::projects: return "projects";
    case ZentrolSection::launchAgents: return "launchAgents";
    case ZentrolSection::network: return "network";
    case ZentrolSection::optimize: return "optimize";
    }
    return "overview";
}

template <>
struct EnumCases<ZentrolSection> {
    static constexpr std::array all{ZentrolSection::overview, ZentrolSection::processes, ZentrolSection::timeline,
                                    ZentrolSection::ports,    ZentrolSection::projects,  ZentrolSection::launchAgents,
                                    ZentrolSection::network,  ZentrolSection::optimize};
};

// "Overview", "Launch Agents", … as the Go menu and the sidebar show them.
std::string_view title(ZentrolSection section);
// The exact raw value ("processes"); "Processes" and "" name no section.
inline std::optional<ZentrolSection> zentrolSection(std::string_view raw) { return fromRawValue<ZentrolSection>(raw); }

// What the main window shows: the section, the focused Overview tile, the
// selected process, whether the inspector and the in-window palette are
// open, and the Ports search. One instance for the process (SharedModels);
// GUI thread only. Every setter stores an equal value silently and emits the
// property's signal only for a real change; values are not saved, so every
// launch starts on the Overview with nothing selected.
class ZentrolNavigation : public QObject {
    Q_OBJECT
public:
    explicit ZentrolNavigation(QObject* parent = nullptr) : QObject(parent) {}

    ZentrolSection section() const { return section_; }
    std::optional<TileKind> focusedTile() const { return focusedTile_; }
    // A process id; a negative one is an app group's id (ProcessMonitor::appGroups).
    std::optional<int32_t> selection() const { return selection_; }
    // The start time of the selected process, when the view that chose it
    // knew which process it was; none when only the pid was named.
    const std::optional<Date>& selectionStart() const { return selectionStart_; }
    bool showInspector() const { return showInspector_; }
    bool showPalette() const { return showPalette_; }
    const std::string& portQuery() const { return portQuery_; }

    void setSection(ZentrolSection section);
    void setFocusedTile(std::optional<TileKind> tile);
    // A pid alone keeps the start time already held for that pid.
    void setSelection(std::optional<int32_t> pid);
    // The process itself: another start time behind the same pid is another
    // selection.
    void setSelection(std::optional<int32_t> pid, std::optional<Date> start);
    void setShowInspector(bool show);
    void setShowPalette(bool show);
    void setPortQuery(std::string query);

    // Moves the main window to a palette destination: a section, or the
    // Overview with a metric's tile focused ("network" is the Overview's
    // network tile, not the Network section). Settings changes nothing here;
    // opening windows is the caller's part.
    void go(PaletteDestination destination);
    // The Go menu's choice: the section, and the Overview without a focused tile.
    void choose(ZentrolSection section);

signals:
    void sectionChanged();
    void focusedTileChanged();
    void selectionChanged();
    void showInspectorChanged();
    void showPaletteChanged();
    void portQueryChanged();

private:
    ZentrolSection section_ = ZentrolSection::overview;
    std::optional<TileKind> focusedTile_;
    std::optional<int32_t> selection_;
    std::optional<Date> selectionStart_;
    bool showInspector_ = false;
    bool showPalette_ = false;
    std::string portQuery_;
};

}  // namespace zentrol
