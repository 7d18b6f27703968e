#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/EnumRaw.h"
#include "core/common/SettingsKeys.h"
#include "core/process/ProcessSorter.h"
#include "core/system/DisplayUnits.h"

namespace zentrol {

// The optional columns of the process list (the name is always shown), in
// canonical order.
enum class ProcessColumnID : uint8_t {
    pid, cpu, memory, threads, wakeups, diskRead, diskWrite, networkIn, networkOut, energy, started, kind, user, path, trend
};
std::string_view rawValue(ProcessColumnID id);
template <>
struct EnumCases<ProcessColumnID> {
    using C = ProcessColumnID;
    static constexpr std::array all{C::pid,       C::cpu,        C::memory, C::threads, C::wakeups,
                                    C::diskRead,  C::diskWrite,  C::networkIn, C::networkOut, C::energy,
                                    C::started,   C::kind,       C::user,   C::path,    C::trend};
};

std::string_view shortTitle(ProcessColumnID id);  // header
std::string_view title(ProcessColumnID id);       // menus
std::string_view spokenName(ProcessColumnID id);  // accessibility
std::string_view help(ProcessColumnID id, CPUScale cpuScale);
double defaultWidth(ProcessColumnID id);
double minimumWidth(ProcessColumnID id);
double maximumWidth(ProcessColumnID id);
std::optional<ProcessSortKey> sortKey(ProcessColumnID id);
bool isLeadingAligned(ProcessColumnID id);
const std::vector<ProcessColumnID>& defaultColumns();

// Which optional columns the list shows, in which order, and the widths the
// user set per list layout ("flat", "tree", "apps"). Always normalised: no
// column twice, widths whole and within the column's limits, default widths
// and empty layouts not stored.
class ProcessColumnLayout {
public:
    using Widths = std::map<std::string, std::map<ProcessColumnID, double>>;
    static constexpr std::string_view defaultsKey = SettingsKeys::listColumns;

    ProcessColumnLayout(std::vector<ProcessColumnID> columns, Widths widths = {});
    static const ProcessColumnLayout& defaultLayout();

    const std::vector<ProcessColumnID>& columns() const { return columns_; }
    const Widths& widths() const { return widths_; }

    double width(ProcessColumnID id, std::string_view mode) const;
    void setWidth(double width, ProcessColumnID id, std::string_view mode);
    double totalWidth(std::string_view mode) const;
    bool fits(std::string_view mode, double available, double reserve) const;
    // The leading run of columns that fits beside the reserved width.
    std::vector<ProcessColumnID> visibleColumns(std::string_view mode, double available, double reserve) const;

    bool contains(ProcessColumnID id) const;
    void setVisible(ProcessColumnID id, bool visible);
    void toggle(ProcessColumnID id) { setVisible(id, !contains(id)); }
    void move(ProcessColumnID id, ProcessColumnID before);
    void move(ProcessColumnID id, int64_t offset);
    bool canMove(ProcessColumnID id, int64_t offset) const;
    void moveToEnd(ProcessColumnID id);
    bool isDefault() const;
    void reset() { *this = defaultLayout(); }

    // The stored form: JSON with sorted keys, "widths" left out when empty.
    std::optional<std::string> encodedData() const;
    // Nothing for absent data, data that is not the stored form, or no "columns".
    static std::optional<ProcessColumnLayout> decoded(std::optional<std::string_view> data);

    friend bool operator==(const ProcessColumnLayout&, const ProcessColumnLayout&) = default;

private:
    std::optional<size_t> indexOf(ProcessColumnID id) const;
    // A finite width rounded and clamped to the column's limits.
    static double normalisedWidth(double width, ProcessColumnID id);

    std::vector<ProcessColumnID> columns_;
    Widths widths_;
};

}  // namespace zentrol
