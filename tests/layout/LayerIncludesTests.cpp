// Reads the include lines of the whole tree and holds them to the layers:
// each folder of core/ includes only the folders beneath it that its row
// allows, the platform's public headers only declare, and nothing reaches up
// into the services or the programs; inside the app, each folder includes
// only folders on lower floors. The compiler already refuses most upward
// includes of core/; this also catches those in headers nobody compiles yet.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Which folders of core/ each folder may include (its own included).
const std::map<std::string, std::set<std::string>>& coreLayers()
{
    static const std::map<std::string, std::set<std::string>> table = [] {
        std::map<std::string, std::set<std::string>> t;
        t["common"] = {"common"};
        t["system"] = {"common", "system"};
        t["process"] = {"common", "system", "process"};
        t["network"] = {"common", "system", "process", "network"};
        t["history"] = {"common", "system", "process", "history"};
        t["health"] = {"common", "system", "process", "network", "history", "health"};
        t["alerts"] = {"common", "system", "process", "network", "history", "health", "alerts"};
        t["status"] = {"common", "system", "process", "network", "history", "health", "alerts", "status", "widget"};
        t["traffic"] = {"common", "system", "process", "network", "traffic"};
        t["commands"] = {"common", "system", "process", "network", "history",  "health",
                         "alerts", "status", "traffic", "commands"};
        t["cli"] = {"common", "system", "process", "network", "history",  "health",
                    "alerts", "status", "traffic", "commands", "cli"};
        t["widget"] = {"common", "widget"};
        return t;
    }();
    return table;
}

// The widget program compiles the snapshot alone: of common it may use only
// these files, which need nothing beyond the standard library and nlohmann-json.
const std::set<std::string>& widgetCommonFiles()
{
    static const std::set<std::string> files{"AtomicFile.h", "Date.h",   "Expected.h",      "JSONWriter.h",
                                             "Numeric.h",    "ZentrolPaths.h", "URLQueryValue.h"};
    return files;
}

// The floors of the app: a folder of Zentrol/ includes its own files and
// those of folders on lower floors, never a folder on its own floor or above.
const std::map<std::string, int>& appFloors()
{
    static const std::map<std::string, int> floors{
        {"Common", 1},
        // The live model every section reads; it knows no view.
        {"Live", 2},
        {"Views", 3},
        // The sections, each above the sections whose views or models it uses.
        {"Alerts", 4},
        {"DevServices", 4},
        {"HelperClient", 4},
        {"TrafficEngine", 4},
        {"Hardware", 5},
        {"Network", 5},
        {"ProcessList", 5},
        {"Overview", 6},
        {"TrafficViews", 6},
        {"Inspector", 7},
        // The history's page shows the Overview's moments and app lists.
        {"Timeline", 7},
        // The windows that compose sections; the settings window shows the
        // menu bar's own drawings and controls in its Menu Bar pane.
        {"MainWindow", 8},
        {"MenuBar", 8},
        {"Settings", 9},
        // The composition root: nothing includes it.
        {"App", 10},
    };
    return floors;
}

// "core/system/X.h" → ("core", "system", "X.h"); the first two parts of a path.
struct PathParts {
    std::string top, second, rest;
};

PathParts split(const std::string& path)
{
    PathParts p;
    const auto a = path.find('/');
    if (a == std::string::npos) return {path, "", ""};
    p.top = path.substr(0, a);
    const auto b = path.find('/', a + 1);
    if (b == std::string::npos) {
        p.second = path.substr(a + 1);
        return p;
    }
    p.second = path.substr(a + 1, b - a - 1);
    p.rest = path.substr(b + 1);
    return p;
}

bool isQtHeader(const std::string& header)
{
    return header.rfind("Q", 0) == 0 || header.rfind("qt", 0) == 0 || header.rfind("Qt", 0) == 0;
}

// Why FILE (a path from the top of the tree) may not include HEADER, or
// nothing when it may. QUOTED tells "…" from <…>.
std::optional<std::string> refusal(const std::string& file, const std::string& header, bool quoted)
{
    const PathParts from = split(file);
    if (!quoted) {
        if ((from.top == "core" || from.top == "platform" || from.top == "services") && isQtHeader(header) &&
            !(from.top == "platform" && from.second == "desktop"))
            return "Qt is used only by the app, the UI kit and the desktop adapters";
        return std::nullopt;
    }
    const PathParts to = split(header);
    const bool toCore = to.top == "core";
    const bool toPlatformImpl = to.top == "platform" && to.second != "include" && to.second != "desktop";
    const bool toInterface = to.top == "zentrol" && to.second == "platform";
    const bool toServices = to.top == "services";
    const bool toPrograms = to.top == "Zentrol" || to.top == "HalvoraUI" || to.top == "HalvoraUpdates" ||
                            to.top == "cli" || to.top == "helper" || to.top == "widgets" ||
                            (to.top == "zentrol" && to.second == "desktop") || to.top == "halvora";

    if (from.top == "core") {
        if (toPlatformImpl || toInterface || toServices || toPrograms)
            return "core/ includes nothing above it (platform, services, programs)";
        if (!toCore) return std::nullopt;
        const auto row = coreLayers().find(from.second);
        if (row == coreLayers().end()) return "core/" + from.second + " is not a layer of the table";
        if (!row->second.count(to.second))
            return "core/" + from.second + " may not include core/" + to.second;
        if (from.second == "widget" && to.second == "common" && !widgetCommonFiles().count(to.rest))
            return "the widget snapshot may use only the atomic-file writer and its few companions of common";
        return std::nullopt;
    }
    if (from.top == "platform" && from.second == "include") {
        if (toPlatformImpl || toServices || toPrograms)
            return "the platform's interfaces include only core and other interfaces";
        return std::nullopt;
    }
    if (from.top == "platform" && from.second != "desktop") {
        if (toServices || toPrograms) return "the platform includes nothing above it";
        return std::nullopt;
    }
    if (from.top == "services") {
        if (toPrograms) return "services include no program";
        return std::nullopt;
    }
    if (from.top == "Zentrol" && to.top == "Zentrol" && from.second != to.second) {
        const auto& floors = appFloors();
        const auto own = floors.find(from.second);
        if (own == floors.end()) return "Zentrol/" + from.second + " is not a floor of the app's table";
        const auto other = floors.find(to.second);
        if (other == floors.end()) return "Zentrol/" + to.second + " is not a floor of the app's table";
        if (other->second >= own->second)
            return "Zentrol/" + from.second + " (floor " + std::to_string(own->second) + ") may not include Zentrol/" +
                   to.second + " (floor " + std::to_string(other->second) + ")";
    }
    return std::nullopt;
}

struct Violation {
    std::string file;
    int line = 0;
    std::string header;
    std::string why;
};

std::vector<Violation> scan(const fs::path& root, const std::vector<std::string>& folders)
{
    static const std::regex include(R"(^\s*#\s*include\s*([<"])([^">]+)[">])");
    std::vector<Violation> found;
    for (const auto& folder : folders) {
        if (!fs::exists(root / folder)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            if (!entry.is_regular_file()) continue;
            const auto ext = entry.path().extension().string();
            if (ext != ".h" && ext != ".cpp" && ext != ".hpp" && ext != ".c") continue;
            const std::string rel = fs::relative(entry.path(), root).generic_string();
            std::ifstream in(entry.path());
            std::string text;
            int number = 0;
            while (std::getline(in, text)) {
                ++number;
                std::smatch m;
                if (!std::regex_search(text, m, include)) continue;
                if (auto why = refusal(rel, m[2].str(), m[1].str() == "\""))
                    found.push_back({rel, number, m[2].str(), *why});
            }
        }
    }
    std::sort(found.begin(), found.end(),
              [](const Violation& a, const Violation& b) { return std::tie(a.file, a.line) < std::tie(b.file, b.line); });
    return found;
}

TEST(LayerIncludes, TheTreeKeepsItsLayers)
{
    const auto found = scan(ZENTROL_SOURCE_DIR, {"core", "platform", "services"});
    for (const auto& v : found)
        ADD_FAILURE() << v.file << ":" << v.line << ": includes \"" << v.header << "\": " << v.why;
    EXPECT_TRUE(found.empty());
}

TEST(LayerIncludes, TheAppKeepsItsFloors)
{
    const auto found = scan(ZENTROL_SOURCE_DIR, {"Zentrol"});
    for (const auto& v : found)
        ADD_FAILURE() << v.file << ":" << v.line << ": includes \"" << v.header << "\": " << v.why;
    EXPECT_TRUE(found.empty());
}

TEST(LayerIncludes, EveryFolderOfTheAppIsAFloor)
{
    for (const auto& entry : fs::directory_iterator(fs::path(ZENTROL_SOURCE_DIR) / "Zentrol")) {
        if (!entry.is_directory()) continue;
        const auto name = entry.path().filename().string();
        EXPECT_TRUE(appFloors().count(name)) << "Zentrol/" << name << " has no row in the table of floors";
    }
}

// Headers of the app that include each other, directly or through others,
// compile only by the accident of include guards; none may.
TEST(LayerIncludes, NoFilesOfTheAppIncludeEachOtherInALoop)
{
    static const std::regex include(R"re(^\s*#\s*include\s*"(Zentrol/[^"]+)")re");
    const fs::path root = ZENTROL_SOURCE_DIR;
    std::map<std::string, std::vector<std::string>> edges;
    for (const auto& entry : fs::recursive_directory_iterator(root / "Zentrol")) {
        const auto ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
        const std::string rel = fs::relative(entry.path(), root).generic_string();
        std::ifstream in(entry.path());
        std::string text;
        while (std::getline(in, text)) {
            std::smatch m;
            if (std::regex_search(text, m, include) && m[1].str() != rel) edges[rel].push_back(m[1].str());
        }
    }
    // Depth first: a file met again while still on the path closes a loop.
    std::map<std::string, int> state;  // 1 on the path, 2 done
    std::vector<std::string> path;
    std::vector<std::string> loops;
    std::function<void(const std::string&)> visit = [&](const std::string& file) {
        state[file] = 1;
        path.push_back(file);
        for (const auto& next : edges[file]) {
            if (state[next] == 1) {
                std::string loop;
                for (auto it = std::find(path.begin(), path.end(), next); it != path.end(); ++it) loop += *it + " → ";
                loops.push_back(loop + next);
            } else if (state[next] == 0) {
                visit(next);
            }
        }
        path.pop_back();
        state[file] = 2;
    };
    std::vector<std::string> files;
    for (const auto& [file, _] : edges) files.push_back(file);
    for (const auto& file : files)
        if (state[file] == 0) visit(file);
    for (const auto& loop : loops) ADD_FAILURE() << loop;
    EXPECT_TRUE(loops.empty());
}

TEST(LayerIncludes, EveryFolderOfCoreIsALayer)
{
    for (const auto& entry : fs::directory_iterator(fs::path(ZENTROL_SOURCE_DIR) / "core")) {
        if (!entry.is_directory()) continue;
        const auto name = entry.path().filename().string();
        EXPECT_TRUE(coreLayers().count(name)) << "core/" << name << " has no row in the table of layers";
    }
}

TEST(LayerIncludes, RefusesWhatRunsUpwardOrSideways)
{
    struct Case {
        const char* name;
        const char* file;
        const char* header;
        bool quoted;
        bool allowed;
    };
    const Case cases[] = {
        {"down a layer", "core/system/X.cpp", "core/common/Date.h", true, true},
        {"own folder", "core/status/X.h", "core/status/TileStatus.h", true, true},
        {"up a layer", "core/system/X.h", "core/status/TileStatus.h", true, false},
        {"history beside network", "core/history/X.h", "core/network/NetworkEndpoint.h", true, false},
        {"traffic beside history", "core/traffic/X.cpp", "core/history/TimelineSample.h", true, false},
        {"status uses the widget", "core/status/X.cpp", "core/widget/ZentrolWidgetSnapshot.h", true, true},
        {"the widget's few common files", "core/widget/X.cpp", "core/common/AtomicFile.h", true, true},
        {"the widget beyond them", "core/widget/X.cpp", "core/common/UnicodeText.h", true, false},
        {"core to the platform", "core/process/X.cpp", "zentrol/platform/ToolRunner.h", true, false},
        {"core to services", "core/cli/X.cpp", "services/SamplingEngine.h", true, false},
        {"core to Qt", "core/common/X.cpp", "QString", false, false},
        {"core to the standard library", "core/common/X.cpp", "string", false, true},
        {"an interface to a Linux class", "platform/include/zentrol/platform/X.h", "platform/linux/ProcStat.h",
         true, false},
        {"Linux code to an interface", "platform/linux/X.cpp", "zentrol/platform/ToolRunner.h", true, true},
        {"platform to services", "platform/linux/X.cpp", "services/SamplingEngine.h", true, false},
        {"services to the platform", "services/X.cpp", "platform/linux/ProcStat.h", true, true},
        {"services to the app", "services/X.cpp", "Zentrol/App/Thing.h", true, false},
        {"a folder outside the table", "core/misc/X.cpp", "core/common/Date.h", true, false},
        {"a section to the live model", "Zentrol/Overview/X.cpp", "Zentrol/Live/ProcessMonitor.h", true, true},
        {"a section to the composition root", "Zentrol/Overview/X.cpp", "Zentrol/App/ZentrolApp.h", true, false},
        {"a section to a window", "Zentrol/ProcessList/X.cpp", "Zentrol/MainWindow/MainWindow.h", true, false},
        {"the live model to a section", "Zentrol/Live/X.cpp", "Zentrol/Hardware/X.h", true, false},
        {"the live model to the views", "Zentrol/Live/X.cpp", "Zentrol/Views/HUDTheme.h", true, false},
        {"two sections on one floor", "Zentrol/Hardware/X.cpp", "Zentrol/Network/X.h", true, false},
        {"a section to one below it", "Zentrol/Inspector/X.cpp", "Zentrol/ProcessList/X.h", true, true},
        {"a window to a section", "Zentrol/MainWindow/X.cpp", "Zentrol/Overview/X.h", true, true},
        {"one window to another", "Zentrol/MenuBar/X.cpp", "Zentrol/Settings/X.h", true, false},
        {"the root to a window", "Zentrol/App/X.cpp", "Zentrol/MainWindow/MainWindow.h", true, true},
        {"an app folder outside the table", "Zentrol/Misc/X.cpp", "Zentrol/Common/Hairline.h", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(!refusal(c.file, c.header, c.quoted).has_value(), c.allowed);
    }
}

}  // namespace
