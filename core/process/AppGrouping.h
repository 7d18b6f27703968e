#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/process/ProcessRow.h"
#include "core/system/HistoryPoints.h"

namespace zentrol {

struct ProcessNode;
struct ProcessFilter;
struct ProcessSortContext;
enum class ProcessSortKey;

// The short form of a group that a list line carries.
struct AppGroupInfo {
    std::string bundlePath;
    std::optional<int32_t> mainPID;
    int64_t memberCount = 0;

    friend bool operator==(const AppGroupInfo&, const AppGroupInfo&) = default;
};

// One application and its processes. The id is negative so it never equals a
// real pid; a combined row carries it as its pid.
struct AppGroup {
    int32_t id = 0;
    std::string bundlePath;
    std::string name;
    std::optional<int32_t> mainPID;
    std::vector<ProcessRow> members;

    AppGroupInfo info() const { return {bundlePath, mainPID, static_cast<int64_t>(members.size())}; }
    // One row that stands for the whole app: sums of the members' figures.
    ProcessRow combinedRow() const;
    // That row's CPU share and memory, without making the row.
    std::optional<double> combinedCPUPercent() const;
    std::optional<uint64_t> combinedMemoryBytes() const;

    friend bool operator==(const AppGroup&, const AppGroup&) = default;
};

struct AppGroupingResult {
    std::vector<AppGroup> groups;    // ascending bundle path
    std::vector<ProcessRow> ungrouped;  // input order
};

// Decides which application owns each process of one sample. Pure: no file
// system access and no state between calls.
struct AppGrouping {
    // Where an application is recognised. On a Mac an application is an
    // ".app" bundle. On Linux it is a process whose executable has a desktop
    // entry or that owns a window: its "bundle" is its executable's folder
    // (or the executable itself when that folder is shared by unrelated
    // programs, as /usr/bin is), and its helpers are its descendants that run
    // from inside that folder. Bundles from ".app" paths count in both.
    struct Profile {
        bool groupsDesktopApps = false;
        std::vector<std::string> sharedExecutableFolders;

        static Profile macOSProfile();
        static Profile linuxProfile();

        friend bool operator==(const Profile&, const Profile&) = default;
    };

    // Facts the Linux profile needs, gathered by the platform layer.
    struct DesktopApps {
        std::unordered_set<std::string> executables;  // resolved executable paths named by desktop entries
        std::unordered_set<int32_t> windowOwners;     // pids that own a top-level window

        bool empty() const { return executables.empty() && windowOwners.empty(); }

        friend bool operator==(const DesktopApps&, const DesktopApps&) = default;
    };

    // The last grouping plan and every fact it was made from: each row's
    // pid, parent, responsible pid, path and name in row order, the profile
    // and the desktop facts. A caller that groups every sample keeps one.
    class PlanMemo {
    public:
        PlanMemo();
        ~PlanMemo();
        PlanMemo(PlanMemo&&) noexcept;
        PlanMemo& operator=(PlanMemo&&) noexcept;
        // How many regroupings made a plan anew.
        int64_t plansMade() const { return plansMade_; }

    private:
        friend struct AppGrouping;
        struct State;
        std::unique_ptr<State> state_;
        int64_t plansMade_ = 0;
    };

    using MainRows = std::unordered_map<std::string, const ProcessRow*>;

    static AppGroupingResult groups(const std::vector<ProcessRow>& rows);
    static AppGroupingResult groups(const std::vector<ProcessRow>& rows, const Profile& profile, const DesktopApps& desktop);
    // The same into `result`, over what it held (a caller that groups every
    // sample keeps its rows' storage).
    static void regroup(AppGroupingResult& result, const std::vector<ProcessRow>& rows, const Profile& profile,
                        const DesktopApps& desktop);
    // The same, planned again only when a fact grouping reads differs from
    // those of the memo's plan; otherwise that plan takes the new readings.
    static void regroup(AppGroupingResult& result, const std::vector<ProcessRow>& rows, const Profile& profile,
                        const DesktopApps& desktop, PlanMemo& memo);

    // The outermost ".app" bundle of an absolute executable path.
    static std::optional<std::string> bundlePath(std::string_view executable);
    // "Foo Helper (Renderer)" belongs to the app named "Foo".
    static std::optional<std::string> helperBaseName(std::string_view processName);
    // FNV-1a of the path, complemented, with bits 31 and 0 set: negative and odd.
    static int32_t groupID(std::string_view bundlePath);
    static std::string displayName(std::string_view bundlePath, const MainRows& mainRows);

    // One history for an app: points of equal tick summed, sorted by tick.
    static std::vector<ProcessHistoryPoint> combinedHistory(const std::vector<std::vector<ProcessHistoryPoint>>& histories);

    // The lines of the apps view: apps with two or more visible members become
    // one line over those members; everything else is a single line.
    static std::vector<ProcessNode> appNodes(const std::vector<ProcessRow>& rows, const ProcessFilter& filter,
                                             const ProcessRowOrdering& areInIncreasingOrder);
    static std::vector<ProcessNode> appNodes(const std::vector<ProcessRow>& rows, const ProcessFilter& filter,
                                             const ProcessRowOrdering& areInIncreasingOrder, const Profile& profile,
                                             const DesktopApps& desktop);
    // The same list as with the ordering of the key, made faster by sorting
    // on each line's key made once.
    static std::vector<ProcessNode> appNodes(const std::vector<ProcessRow>& rows, const ProcessFilter& filter, ProcessSortKey key,
                                             bool ascending, const ProcessSortContext& context, const Profile& profile,
                                             const DesktopApps& desktop);
};

}  // namespace zentrol
