// The app, the UI kit, the widget, the tests and the benchmarks (and, in the
// sanitizer and fuzz builds, the libraries beneath them) compile in
// unity batches (cmake/ZentrolUnity.cmake). In one batch the file-local
// functions of its files meet: two of one name and one signature fail to
// compile, but two of one name and different parameters compile, and a call
// in one file can then bind to the other file's helper. Which files share a
// batch changes whenever a file is added, so no two batched files of one
// program may define a file-local function of the same name.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace zentrol {
namespace {

namespace fs = std::filesystem;

std::set<std::string> apartFiles(const fs::path& root)
{
    std::set<std::string> apart;
    std::ifstream in(root / "cmake" / "unity-apart.txt");
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#')
            apart.insert(line);
    return apart;
}

// Functions (and objects built with parentheses) defined at the start of a
// line inside an anonymous namespace, or declared static there.
std::set<std::string> fileLocalNames(const fs::path& file)
{
    static const std::regex definition(
        R"(^(?:static\s+|inline\s+|constexpr\s+|const\s+|\[\[nodiscard\]\]\s+)*[A-Za-z_][\w:<>,\*&\s]*?[\s\*&]([A-Za-z_]\w*)\s*\()");
    static const std::regex anonymousOpen(R"(^namespace\s*\{)");
    // "}  // namespace" closes the anonymous one; a named namespace's close
    // ends it too where a file left it open without a word.
    static const std::regex namespaceClose(R"(^\}\s*//\s*(anonymous\s+)?namespace\b)");
    std::set<std::string> names;
    std::ifstream in(file);
    std::string line;
    bool anonymous = false;
    std::smatch match;
    while (std::getline(in, line)) {
        if (std::regex_search(line, anonymousOpen)) {
            anonymous = true;
            continue;
        }
        if (anonymous && std::regex_search(line, namespaceClose)) {
            anonymous = false;
            continue;
        }
        if ((anonymous || line.rfind("static ", 0) == 0) && std::regex_search(line, match, definition))
            names.insert(match[1]);
    }
    return names;
}

// The sources of each program or library whose sources share batches: the
// app's, the kit's, the widget's, the tests' and the benchmarks' in every
// build, and those of the command-line program's libraries in the sanitizer
// and fuzz builds.
std::map<std::string, std::vector<fs::path>> batchedPrograms(const fs::path& root)
{
    std::map<std::string, std::vector<fs::path>> programs;
    const auto addTree = [&](const std::string& name, const fs::path& folder) {
        if (!fs::exists(folder)) return;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            if (entry.path().extension() == ".cpp") programs[name].push_back(entry.path());
    };
    for (const std::string folder :
         {"Zentrol", "HalvoraUI", "HalvoraUpdates", "widgets", "platform/desktop", "bench/sidebyside", "services", "cli", "helper"})
        addTree(folder, root / folder);
    for (const auto& entry : fs::directory_iterator(root / "tests")) {
        const std::string name = entry.path().filename().string();
        if (entry.is_directory() && name != "fixtures" && name != "fuzz") addTree("tests/" + name, entry.path());
    }
    // One library per folder of core.
    for (const auto& entry : fs::directory_iterator(root / "core"))
        if (entry.is_directory()) addTree("core/" + entry.path().filename().string(), entry.path());
    // The platform library: its folders and the stand-ins' shared files;
    // each folder under tools/ is a program of its own.
    for (const std::string folder : {"common", "linux", "sim"}) addTree("platform", root / "platform" / folder);
    for (const auto& entry : fs::directory_iterator(root / "platform" / "tools")) {
        if (entry.is_directory())
            addTree("platform/tools/" + entry.path().filename().string(), entry.path());
        else if (entry.path().extension() == ".cpp")
            programs["platform"].push_back(entry.path());
    }
    return programs;
}

TEST(UnityBatches, NoTwoBatchedFilesOfOneProgramDefineAFileLocalFunctionOfOneName)
{
    const fs::path root = ZENTROL_SOURCE_DIR;
    const auto apart = apartFiles(root);
    ASSERT_FALSE(apart.empty()) << "cmake/unity-apart.txt was not read";
    const auto programs = batchedPrograms(root);
    ASSERT_TRUE(programs.contains("core/process") && programs.contains("platform")) << "the libraries were not found";
    for (const auto& [program, sources] : programs) {
        std::map<std::string, std::vector<std::string>> definedIn;
        for (const auto& source : sources) {
            const std::string relative = fs::relative(source, root).generic_string();
            if (apart.count(relative))
                continue;
            for (const auto& name : fileLocalNames(source))
                definedIn[name].push_back(relative);
        }
        for (const auto& [name, files] : definedIn) {
            // GoogleTest's printer hook: one overload per type by design.
            if (files.size() < 2 || name == "PrintTo")
                continue;
            std::string list;
            for (const auto& file : files)
                list += "\n  " + file;
            ADD_FAILURE() << "‘" << name << "’ is a file-local function of more than one batched file of " << program
                          << ":" << list
                          << "\nIn one batch a call could bind to another file's helper: rename all but one, "
                             "or list the file in cmake/unity-apart.txt.";
        }
    }
}

TEST(UnityBatches, TheScanFindsHelpersInAnonymousNamespacesAndStaticFunctions)
{
    const fs::path file = fs::temp_directory_path() / "zentrol-unity-scan.cpp";
    {
        std::ofstream out(file);
        out << "namespace zentrol {\nnamespace {\n\nQString q(const std::string& s) { return {}; }\n"
               "const std::vector<int>& table()\n{\n    static int x = helper(1);\n}\n"
               "struct Rig {\n    int member(int);\n};\nint after(int n)\n{\n    return n;\n}\n}  // namespace\n\n"
               "void Public::method(int) {}\nstatic int counted(int n) { return n; }\n}\n";
    }
    EXPECT_EQ(fileLocalNames(file), (std::set<std::string>{"after", "counted", "q", "table"}));
    fs::remove(file);
}

}  // namespace
}  // namespace zentrol
