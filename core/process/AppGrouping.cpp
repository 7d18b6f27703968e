#include "core/process/AppGrouping.h"

#include <algorithm>
#include <functional>
#include <type_traits>

#include "core/common/Numeric.h"
#include "core/common/UnicodeText.h"
#include "core/process/ProcessFilter.h"
#include "core/process/ProcessSorter.h"
#include "core/process/ProcessTree.h"

namespace zentrol {
namespace {

constexpr std::string_view helperSuffix = " Helper";
constexpr std::string_view macOSFolder = "/Contents/MacOS/";

bool endsWithLowercaseApp(std::string_view component)
{
    if (component.size() < 4) return false;
    const std::string_view tail = component.substr(component.size() - 4);
    return tail[0] == '.' && (tail[1] | 0x20) == 'a' && (tail[2] | 0x20) == 'p' && (tail[3] | 0x20) == 'p';
}

std::string_view lastComponent(std::string_view path)
{
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view parentFolder(std::string_view path)
{
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos || slash == 0 ? std::string_view() : path.substr(0, slash);
}

bool isInside(std::string_view path, std::string_view bundle)
{
    return path.size() > bundle.size() ? path.substr(0, bundle.size()) == bundle && path[bundle.size()] == '/'
                                       : path == bundle;
}

// Unsigned counters wrap modulo 2^64, counts saturate, figures add as doubles.
template <class T>
void addOptional(std::optional<T>& sum, const std::optional<T>& value)
{
    if (!value) return;
    if constexpr (std::is_same_v<T, int64_t>)
        sum = sum ? Numeric::saturatingAdd(*sum, *value) : *value;
    else
        sum = sum ? *sum + *value : *value;
}

// Bundle paths of one grouping, each stored once; rows refer to them by index.
struct Bundles {
    std::vector<std::string> paths;
    std::unordered_map<std::string, int32_t> index;

    int32_t intern(std::string path)
    {
        const auto [it, inserted] = index.emplace(std::move(path), static_cast<int32_t>(paths.size()));
        if (inserted) paths.push_back(it->first);
        return it->second;
    }
};

// The Linux profile's first pass: a desktop application's own processes and
// its descendants that run from inside its folder.
void placeDesktopApps(const std::vector<ProcessRow>& rows, const PidMap<size_t>& indexOf, const AppGrouping::Profile& profile,
                      const AppGrouping::DesktopApps& desktop, Bundles& bundles, std::vector<int32_t>& bundleOf,
                      std::vector<char>& isAppRoot)
{
    const auto appBundle = [&](const std::string& exe) {
        const std::string_view folder = parentFolder(exe);
        const bool shared = folder.empty() || std::find(profile.sharedExecutableFolders.begin(),
                                                        profile.sharedExecutableFolders.end(),
                                                        folder) != profile.sharedExecutableFolders.end();
        return std::string(shared ? std::string_view(exe) : folder);
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        const ProcessSample& s = rows[i].sample;
        if (bundleOf[i] >= 0 || !s.path || s.path->empty() || s.path->front() != '/') continue;
        if (desktop.executables.count(*s.path) || desktop.windowOwners.count(s.pid)) {
            bundleOf[i] = bundles.intern(appBundle(*s.path));
            isAppRoot[i] = 1;
        }
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        const ProcessSample& s = rows[i].sample;
        if (bundleOf[i] >= 0 || !s.path) continue;
        // Up the parent chain, at most once round any loop.
        int32_t parent = s.ppid;
        int32_t child = s.pid;
        for (size_t steps = 0; steps < rows.size() && parent != child; ++steps) {
            const auto it = indexOf.find(parent);
            if (it == indexOf.end()) break;
            const size_t p = it->second;
            if (isAppRoot[p] && isInside(*s.path, bundles.paths[static_cast<size_t>(bundleOf[p])])) {
                bundleOf[i] = bundleOf[p];
                break;
            }
            child = parent;
            parent = rows[p].sample.ppid;
        }
    }
}

std::string displayNameOf(std::string_view bundlePath, const ProcessRow* mainRow)
{
    if (mainRow != nullptr) return mainRow->sample.name;
    std::string_view last = lastComponent(bundlePath);
    if (endsWithLowercaseApp(last)) last.remove_suffix(4);
    return std::string(last);
}

}  // namespace

// Grouping as positions in the input, so callers copy only the rows they keep.
// Outside the unnamed namespace: the memo of a plan, a type of the header's, holds one.
struct PlannedGroup {
    int32_t id = 0;
    std::string bundlePath;
    std::string name;
    std::optional<int32_t> mainPID;
    std::vector<size_t> members;
};
struct GroupingPlan {
    std::vector<PlannedGroup> groups;
    std::vector<size_t> ungrouped;
};

namespace {

GroupingPlan plan(const std::vector<ProcessRow>& rows, const AppGrouping::Profile& profile, const AppGrouping::DesktopApps& desktop)
{
    Bundles bundles;
    std::vector<int32_t> bundleOf(rows.size(), -1);
    std::vector<char> isAppRoot(rows.size(), 0);

    PidMap<size_t> indexOf;
    indexOf.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) indexOf.emplace(rows[i].sample.pid, i);

    // 1. Bundles from paths.
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].sample.path)
            if (auto bundle = AppGrouping::bundlePath(*rows[i].sample.path)) bundleOf[i] = bundles.intern(std::move(*bundle));
    if (profile.groupsDesktopApps && !desktop.empty())
        placeDesktopApps(rows, indexOf, profile, desktop, bundles, bundleOf, isAppRoot);

    // 2. XPC services take the bundle of the process responsible for them.
    for (size_t i = 0; i < rows.size(); ++i) {
        const ProcessSample& s = rows[i].sample;
        if (bundleOf[i] >= 0 || !s.path || s.path->find(".xpc/") == std::string::npos) continue;
        if (!s.responsiblePID || *s.responsiblePID == s.pid) continue;
        const auto it = indexOf.find(*s.responsiblePID);
        if (it != indexOf.end() && bundleOf[it->second] >= 0) bundleOf[i] = bundleOf[it->second];
    }

    // 3. Main rows: the lowest pid running the bundle's main executable.
    std::vector<const ProcessRow*> mainRow(bundles.paths.size(), nullptr);
    for (size_t i = 0; i < rows.size(); ++i) {
        const ProcessSample& s = rows[i].sample;
        if (bundleOf[i] < 0 || !s.path) continue;
        const auto b = static_cast<size_t>(bundleOf[i]);
        const std::string& bundle = bundles.paths[b];
        const std::string_view path = *s.path;
        const bool mainExecutable = path.size() > bundle.size() + macOSFolder.size() && path.substr(0, bundle.size()) == bundle &&
                                    path.substr(bundle.size(), macOSFolder.size()) == macOSFolder &&
                                    path.find('/', bundle.size() + macOSFolder.size()) == std::string_view::npos;
        if (!isAppRoot[i] && !mainExecutable) continue;
        if (mainRow[b] == nullptr || s.pid < mainRow[b]->sample.pid) mainRow[b] = &rows[i];
    }

    // 4. The first bundle (in path order) with a given lower-cased name owns
    // it. Byte order of UTF-8 is the order of its scalars.
    std::vector<size_t> byPath(bundles.paths.size());
    for (size_t b = 0; b < byPath.size(); ++b) byPath[b] = b;
    std::sort(byPath.begin(), byPath.end(), [&](size_t x, size_t y) { return bundles.paths[x] < bundles.paths[y]; });
    std::vector<std::string> names(bundles.paths.size());
    std::unordered_map<std::string, int32_t> bundleForName;
    for (size_t b : byPath) {
        names[b] = displayNameOf(bundles.paths[b], mainRow[b]);
        bundleForName.emplace(UnicodeText::lowercased(names[b]), static_cast<int32_t>(b));
    }

    // 5. Helpers found by their name.
    for (size_t i = 0; i < rows.size(); ++i) {
        if (bundleOf[i] >= 0) continue;
        const auto base = AppGrouping::helperBaseName(rows[i].sample.name);
        if (!base) continue;
        const auto it = bundleForName.find(UnicodeText::lowercased(*base));
        if (it != bundleForName.end()) bundleOf[i] = it->second;
    }

    // 6. Members in input order; 7. groups in bundle-path order.
    GroupingPlan result;
    std::vector<std::vector<size_t>> members(bundles.paths.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        if (bundleOf[i] >= 0)
            members[static_cast<size_t>(bundleOf[i])].push_back(i);
        else
            result.ungrouped.push_back(i);
    }
    std::unordered_set<int32_t> usedIDs;
    for (size_t b : byPath) {
        PlannedGroup group;
        int32_t id = AppGrouping::groupID(bundles.paths[b]);
        while (usedIDs.count(id)) id = id == -2147483647 ? -1 : id - 1;
        usedIDs.insert(id);
        group.id = id;
        group.bundlePath = bundles.paths[b];
        group.name = std::move(names[b]);
        if (mainRow[b] != nullptr) group.mainPID = mainRow[b]->sample.pid;
        group.members = std::move(members[b]);
        result.groups.push_back(std::move(group));
    }
    return result;
}

// The row of an app over the given members, in member order.
// A member's share of the group's footprint: its own, else its resident memory.
std::optional<uint64_t> shownFootprint(const ProcessSample& sample)
{
    return sample.footprintBytes ? sample.footprintBytes : sample.residentBytes;
}

ProcessRow combine(int32_t id, const std::string& bundlePath, const std::string& name, std::optional<int32_t> mainPID,
                   const std::vector<const ProcessRow*>& members)
{
    const ProcessRow* main = nullptr;
    if (mainPID) {
        const auto it = std::find_if(members.begin(), members.end(), [&](const ProcessRow* r) { return r->sample.pid == *mainPID; });
        if (it != members.end()) main = *it;
    }
    if (main == nullptr && !members.empty()) main = members.front();

    ProcessRow row;
    ProcessSample& s = row.sample;
    s.pid = id;
    s.ppid = id;
    s.name = name;
    s.path = bundlePath;
    if (main != nullptr) {
        s.uid = main->sample.uid;
        s.userName = main->sample.userName;
    }
    for (const ProcessRow* member : members) {
        const ProcessRow& m = *member;
        addOptional(s.cpuTimeNs, m.sample.cpuTimeNs);
        addOptional(s.residentBytes, m.sample.residentBytes);
        addOptional(s.footprintBytes, shownFootprint(m.sample));
        addOptional(s.threads, m.sample.threads);
        if (m.sample.startTime && (!s.startTime || *m.sample.startTime < *s.startTime)) s.startTime = m.sample.startTime;
        if (m.sample.io) {
            ProcessIOCounters& io = s.io ? *s.io : s.io.emplace();
            io.diskBytesRead += m.sample.io->diskBytesRead;  // unsigned: wraps modulo 2^64
            io.diskBytesWritten += m.sample.io->diskBytesWritten;
            io.idleWakeups += m.sample.io->idleWakeups;
            io.interruptWakeups += m.sample.io->interruptWakeups;
        }
        addOptional(row.cpuPercent, m.cpuPercent);
        addOptional(row.energyImpact, m.energyImpact);
        if (m.ioRates) {
            ProcessIORates& rates = row.ioRates ? *row.ioRates : row.ioRates.emplace();
            rates.diskReadBytesPerSec += m.ioRates->diskReadBytesPerSec;
            rates.diskWriteBytesPerSec += m.ioRates->diskWriteBytesPerSec;
            rates.idleWakeupsPerSec += m.ioRates->idleWakeupsPerSec;
            rates.interruptWakeupsPerSec += m.ioRates->interruptWakeupsPerSec;
        }
    }
    s.accessDenied = !members.empty() &&
                     std::all_of(members.begin(), members.end(), [](const ProcessRow* r) { return r->sample.accessDenied; });
    return row;
}

// Orders lines given as rows: positions into the list, first line first.
using LineOrder = std::function<std::vector<size_t>(const std::vector<const ProcessRow*>&)>;

LineOrder byOrdering(const ProcessRowOrdering& areInIncreasingOrder)
{
    return [&areInIncreasingOrder](const std::vector<const ProcessRow*>& rows) {
        std::vector<size_t> order(rows.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return areInIncreasingOrder(*rows[a], *rows[b]); });
        return order;
    };
}

std::vector<ProcessNode> appLines(const std::vector<ProcessRow>& rows, const ProcessFilter& filter, const LineOrder& orderLines,
                                  const AppGrouping::Profile& profile, const AppGrouping::DesktopApps& desktop)
{
    const GroupingPlan planned = plan(rows, profile, desktop);
    const ProcessFilterQuery& query = filter.query();

    // Lines are ordered first and made after, so each row is copied once.
    struct AppLine {
        ProcessRow combined;
        std::vector<const ProcessRow*> members;
        AppGroupInfo info;
    };
    std::vector<AppLine> apps;
    std::vector<const ProcessRow*> singles;
    for (size_t i : planned.ungrouped)
        if (filter.matches(rows[i])) singles.push_back(&rows[i]);
    std::vector<std::pair<bool, size_t>> lines;  // (is an app line, index into apps or singles)
    for (size_t i = 0; i < singles.size(); ++i) lines.push_back({false, i});

    for (const PlannedGroup& group : planned.groups) {
        const bool textNamesApp =
            !query.freeText.empty() && (query.freeTextOccursIn(group.name) || query.freeTextOccursIn(group.bundlePath));
        std::vector<const ProcessRow*> visible;
        for (size_t i : group.members) {
            const ProcessRow& member = rows[i];
            if (!filter.scopeAllows(member) || !filter.termsMatch(member)) continue;
            if (textNamesApp || query.freeTextMatches(member)) visible.push_back(&member);
        }
        if (visible.empty()) continue;
        if (visible.size() == 1) {
            lines.push_back({false, singles.size()});
            singles.push_back(visible.front());
            continue;
        }
        std::optional<int32_t> mainPID;
        if (group.mainPID &&
            std::any_of(visible.begin(), visible.end(), [&](const ProcessRow* r) { return r->sample.pid == *group.mainPID; }))
            mainPID = group.mainPID;
        AppGroupInfo info{group.bundlePath, mainPID, static_cast<int64_t>(visible.size())};
        lines.push_back({true, apps.size()});
        apps.push_back({combine(group.id, group.bundlePath, group.name, mainPID, visible), std::move(visible), std::move(info)});
    }

    std::vector<const ProcessRow*> lineRows;
    lineRows.reserve(lines.size());
    for (const auto& [isApp, index] : lines) lineRows.push_back(isApp ? &apps[index].combined : singles[index]);
    std::vector<ProcessNode> nodes;
    nodes.reserve(lines.size());
    for (size_t k : orderLines(lineRows)) {
        const auto [isApp, index] = lines[k];
        if (!isApp) {
            nodes.emplace_back(*singles[index]);
            continue;
        }
        AppLine& app = apps[index];
        std::vector<ProcessNode> children;
        children.reserve(app.members.size());
        for (size_t i : orderLines(app.members))
            children.emplace_back(*app.members[i]);
        nodes.push_back(ProcessNode(std::move(app.combined), std::move(children), std::move(app.info)));
    }
    return nodes;
}

}  // namespace

AppGrouping::Profile AppGrouping::Profile::macOSProfile() { return {}; }

AppGrouping::Profile AppGrouping::Profile::linuxProfile()
{
    return {true,
            {"/bin", "/sbin", "/usr/bin", "/usr/sbin", "/usr/local/bin", "/usr/local/sbin", "/usr/games",
             "/usr/local/games", "/usr/libexec", "/usr/lib", "/usr/local/lib", "/snap/bin", "/opt", "/app/bin"}};
}

std::optional<std::string> AppGrouping::bundlePath(std::string_view executable)
{
    if (executable.empty() || executable.front() != '/') return std::nullopt;
    // Find the first qualifying component, then rebuild the prefix without
    // empty components (so doubled slashes collapse).
    size_t i = 0;
    size_t end = 0;
    while (i < executable.size()) {
        const size_t next = executable.find('/', i);
        end = next == std::string_view::npos ? executable.size() : next;
        const std::string_view component = executable.substr(i, end - i);
        if (component.size() >= 5 && endsWithLowercaseApp(component)) break;
        i = end + 1;
    }
    if (i >= executable.size()) return std::nullopt;
    std::string bundle;
    bundle.reserve(end);
    for (size_t at = 0; at < end;) {
        const size_t next = std::min(executable.find('/', at), end);
        if (next > at) {
            bundle += '/';
            bundle += executable.substr(at, next - at);
        }
        at = next + 1;
    }
    return bundle;
}

std::optional<std::string> AppGrouping::helperBaseName(std::string_view processName)
{
    std::string_view name = UnicodeText::trimmingHorizontalSpace(processName);
    if (!name.empty() && name.back() == ')') {
        const auto open = name.rfind(" (");
        if (open != std::string_view::npos) name = name.substr(0, open);
    }
    if (name.size() > helperSuffix.size() && name.substr(name.size() - helperSuffix.size()) == helperSuffix) {
        const std::string_view base = UnicodeText::trimmingHorizontalSpace(name.substr(0, name.size() - helperSuffix.size()));
        if (!base.empty()) return std::string(base);
    }
    return std::nullopt;
}

int32_t AppGrouping::groupID(std::string_view bundlePath)
{
    uint32_t hash = 2166136261u;
    for (unsigned char byte : bundlePath) {
        hash ^= byte;
        hash *= 16777619u;
    }
    const uint32_t bits = ~hash | 0x80000001u;
    return static_cast<int32_t>(bits);  // two's complement: always negative and odd
}

std::string AppGrouping::displayName(std::string_view bundlePath, const MainRows& mainRows)
{
    const auto it = mainRows.find(std::string(bundlePath));
    return displayNameOf(bundlePath, it != mainRows.end() ? it->second : nullptr);
}

AppGroupingResult AppGrouping::groups(const std::vector<ProcessRow>& rows) { return groups(rows, Profile::macOSProfile(), {}); }

AppGroupingResult AppGrouping::groups(const std::vector<ProcessRow>& rows, const Profile& profile, const DesktopApps& desktop)
{
    AppGroupingResult result;
    regroup(result, rows, profile, desktop);
    return result;
}

namespace {

// Assigned over what `into` held, each row lends its strings' room: from one
// sample to the next most processes and apps are the same.
void assignRows(std::vector<ProcessRow>& into, const std::vector<ProcessRow>& rows, const std::vector<size_t>& positions)
{
    into.resize(positions.size());
    for (size_t k = 0; k < positions.size(); ++k) into[k] = rows[positions[k]];
}

void assignPlan(AppGroupingResult& result, const std::vector<ProcessRow>& rows, const GroupingPlan& planned)
{
    assignRows(result.ungrouped, rows, planned.ungrouped);
    result.groups.resize(planned.groups.size());
    for (size_t k = 0; k < planned.groups.size(); ++k) {
        const PlannedGroup& g = planned.groups[k];
        AppGroup& group = result.groups[k];
        group.id = g.id;
        group.bundlePath = g.bundlePath;
        group.name = g.name;
        group.mainPID = g.mainPID;
        assignRows(group.members, rows, g.members);
    }
}

}  // namespace

void AppGrouping::regroup(AppGroupingResult& result, const std::vector<ProcessRow>& rows, const Profile& profile,
                          const DesktopApps& desktop)
{
    assignPlan(result, rows, plan(rows, profile, desktop));
}

// What the plan of a sample was made from, row by row.
struct PlanFact {
    int32_t pid = 0;
    int32_t ppid = 0;
    std::optional<int32_t> responsiblePID;
    std::optional<std::string> path;
    std::string name;
};

struct AppGrouping::PlanMemo::State {
    std::vector<PlanFact> facts;
    Profile profile;
    DesktopApps desktop;
    GroupingPlan plan;

    bool madeFrom(const std::vector<ProcessRow>& rows, const Profile& p, const DesktopApps& d) const
    {
        if (rows.size() != facts.size()) return false;
        for (size_t i = 0; i < rows.size(); ++i) {
            const ProcessSample& s = rows[i].sample;
            const PlanFact& f = facts[i];
            if (s.pid != f.pid || s.ppid != f.ppid || s.responsiblePID != f.responsiblePID || s.path != f.path ||
                s.name != f.name)
                return false;
        }
        return desktop == d && profile == p;
    }

    void remember(const std::vector<ProcessRow>& rows, const Profile& p, const DesktopApps& d)
    {
        facts.resize(rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            const ProcessSample& s = rows[i].sample;
            facts[i] = {s.pid, s.ppid, s.responsiblePID, s.path, s.name};
        }
        if (!(profile == p)) profile = p;
        if (!(desktop == d)) desktop = d;
    }
};

AppGrouping::PlanMemo::PlanMemo() = default;
AppGrouping::PlanMemo::~PlanMemo() = default;
AppGrouping::PlanMemo::PlanMemo(PlanMemo&&) noexcept = default;
AppGrouping::PlanMemo& AppGrouping::PlanMemo::operator=(PlanMemo&&) noexcept = default;

void AppGrouping::regroup(AppGroupingResult& result, const std::vector<ProcessRow>& rows, const Profile& profile,
                          const DesktopApps& desktop, PlanMemo& memo)
{
    if (!memo.state_) memo.state_ = std::make_unique<PlanMemo::State>();
    PlanMemo::State& state = *memo.state_;
    if (memo.plansMade_ == 0 || !state.madeFrom(rows, profile, desktop)) {
        state.plan = plan(rows, profile, desktop);
        state.remember(rows, profile, desktop);
        ++memo.plansMade_;
    }
    assignPlan(result, rows, state.plan);
}

ProcessRow AppGroup::combinedRow() const
{
    std::vector<const ProcessRow*> rows;
    rows.reserve(members.size());
    for (const ProcessRow& m : members) rows.push_back(&m);
    return combine(id, bundlePath, name, mainPID, rows);
}

std::optional<double> AppGroup::combinedCPUPercent() const
{
    std::optional<double> sum;
    for (const ProcessRow& m : members) addOptional(sum, m.cpuPercent);
    return sum;
}

// The combined row's footprint: each member's footprint, else its resident
// memory; what its memoryBytes() reads.
std::optional<uint64_t> AppGroup::combinedMemoryBytes() const
{
    std::optional<uint64_t> sum;
    for (const ProcessRow& m : members) addOptional(sum, shownFootprint(m.sample));
    return sum;
}

std::vector<ProcessHistoryPoint> AppGrouping::combinedHistory(const std::vector<std::vector<ProcessHistoryPoint>>& histories)
{
    std::vector<ProcessHistoryPoint> merged;
    std::unordered_map<int64_t, size_t> byTick;
    for (const auto& history : histories) {
        for (const auto& point : history) {
            const auto [it, inserted] = byTick.emplace(point.tick, merged.size());
            if (inserted) {
                merged.push_back(point);
                continue;
            }
            ProcessHistoryPoint& m = merged[it->second];
            m.cpuPercent += point.cpuPercent;
            m.memoryBytes += point.memoryBytes;  // wraps modulo 2^64
            m.diskReadRate += point.diskReadRate;
            m.diskWriteRate += point.diskWriteRate;
        }
    }
    std::sort(merged.begin(), merged.end(), [](const auto& a, const auto& b) { return a.tick < b.tick; });
    return merged;
}

std::vector<ProcessNode> AppGrouping::appNodes(const std::vector<ProcessRow>& rows, const ProcessFilter& filter,
                                               const ProcessRowOrdering& areInIncreasingOrder)
{
    return appNodes(rows, filter, areInIncreasingOrder, Profile::macOSProfile(), {});
}

std::vector<ProcessNode> AppGrouping::appNodes(const std::vector<ProcessRow>& rows, const ProcessFilter& filter,
                                               const ProcessRowOrdering& areInIncreasingOrder, const Profile& profile,
                                               const DesktopApps& desktop)
{
    return appLines(rows, filter, byOrdering(areInIncreasingOrder), profile, desktop);
}

std::vector<ProcessNode> AppGrouping::appNodes(const std::vector<ProcessRow>& rows, const ProcessFilter& filter, ProcessSortKey key,
                                               bool ascending, const ProcessSortContext& context, const Profile& profile,
                                               const DesktopApps& desktop)
{
    const LineOrder byKey = [&](const std::vector<const ProcessRow*>& lines) {
        return ProcessSorter::order(lines, key, ascending, context);
    };
    return appLines(rows, filter, byKey, profile, desktop);
}

}  // namespace zentrol
