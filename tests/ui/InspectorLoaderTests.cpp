// The inspector's loaders: the details loader's caches and identity checks,
// and the GUI-thread models that run them off the GUI thread.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <future>
#include <map>

#include "Zentrol/Inspector/BrowserArgumentsLoader.h"
#include "Zentrol/Inspector/InspectorDetailsLoader.h"
#include "Zentrol/Inspector/ProcessDetailLoader.h"

namespace zentrol {
namespace {

// A machine of made-up processes that counts what it was asked.
class FakeIntrospection final : public ProcessIntrospection {
public:
    struct Process {
        Date start;
        std::vector<std::string> arguments;
        std::optional<ResourceUsage> usage;
        std::vector<ListeningSocket> sockets;
        int descriptors = 0;
    };
    std::map<int32_t, Process> processes;
    std::vector<LaunchItem> items;
    int signatureReads = 0;
    int launchItemLoads = 0;

    const Process* find(int32_t pid) const
    {
        const auto it = processes.find(pid);
        return it == processes.end() ? nullptr : &it->second;
    }
    std::optional<ProcArgs> processArguments(int32_t pid) override
    {
        if (const auto* p = find(pid)) return ProcArgs{"/bin/x", p->arguments};
        return std::nullopt;
    }
    std::optional<std::string> workingDirectory(int32_t pid) override
    {
        if (find(pid)) return "/work/" + std::to_string(pid);
        return std::nullopt;
    }
    std::optional<ResourceUsage> resourceUsage(int32_t pid) override
    {
        const auto* p = find(pid);
        return p ? p->usage : std::nullopt;
    }
    std::optional<Date> startTime(int32_t pid) override
    {
        if (const auto* p = find(pid)) return p->start;
        return std::nullopt;
    }
    std::vector<ListeningSocket> listeningSockets(int32_t pid, const std::string&, bool) override
    {
        const auto* p = find(pid);
        return p ? p->sockets : std::vector<ListeningSocket>{};
    }
    std::optional<OpenFileListing> openFiles(int32_t pid, size_t limit) override
    {
        const auto* p = find(pid);
        if (!p || p->descriptors == 0) return std::nullopt;
        OpenFileListing listing;
        for (int fd = 0; fd < p->descriptors && static_cast<size_t>(fd) < limit; ++fd)
            listing.entries.push_back({fd, OpenFileKind::file, "/f" + std::to_string(fd)});
        listing.total = p->descriptors;
        return listing;
    }
    std::optional<int> openFileCount(int32_t pid) override
    {
        const auto* p = find(pid);
        return p ? std::optional<int>(p->descriptors) : std::nullopt;
    }
    CodeSignatureSummary codeSignature(const std::string& path) override
    {
        ++signatureReads;
        return {CodeSignatureSummary::Status::signed_, path};
    }
    std::vector<LaunchItem> loadLaunchItems(const std::vector<LaunchItemDomain>& domains, uint32_t) override
    {
        EXPECT_EQ(domains.size(), 5u);
        ++launchItemLoads;
        return items;
    }
};

Date at(double seconds) { return Date::fromTimeIntervalSince1970(seconds); }

ListeningSocket tcp(int32_t pid, uint16_t port, std::string address)
{
    return {pid, "p", port, SocketProtocol::tcp, std::move(address), false};
}

struct LoaderFixture : ::testing::Test {
    FakeIntrospection machine;
    ManualClock clock;
    InspectorDetailsLoader loader{machine, clock, 1000, "/home/ann"};

    InspectorDetailsRequest request(int32_t pid, std::optional<double> start, std::optional<std::string> path = {})
    {
        return {pid, start ? std::optional<Date>(at(*start)) : std::nullopt, "p", std::move(path), {}, false};
    }
};

TEST_F(LoaderFixture, SignaturesAreCachedByExactPathUpToTwoHundred)
{
    loader.signature("/bin/a");
    loader.signature("/bin/a");
    EXPECT_EQ(machine.signatureReads, 1);
    loader.signature("/BIN/a");
    loader.signature("/bin/a/");
    EXPECT_EQ(machine.signatureReads, 3) << "other case or a trailing slash is another key";

    for (int i = 0; i < 198; ++i) loader.signature("/fill/" + std::to_string(i));
    EXPECT_EQ(machine.signatureReads, 201);
    loader.signature("/bin/a");
    EXPECT_EQ(machine.signatureReads, 201) << "a cached path never empties the cache";
    loader.signature("/one/more");
    loader.signature("/bin/a");
    EXPECT_EQ(machine.signatureReads, 203) << "the 202nd path emptied the cache, leaving only itself";
}

TEST_F(LoaderFixture, LaunchItemsLiveForTwoMinutes)
{
    loader.launchItems();
    EXPECT_EQ(machine.launchItemLoads, 1) << "the first call always loads";
    clock.advance(119.9);
    loader.launchItems();
    EXPECT_EQ(machine.launchItemLoads, 1);
    clock.advance(0.1);
    loader.launchItems();
    EXPECT_EQ(machine.launchItemLoads, 2);
}

TEST_F(LoaderFixture, LoadAndRefresh)
{
    LaunchItem item;
    item.label = "org.demo.tool";
    item.program = "/opt/demo/tool";
    item.domain = LaunchItemDomain::userAgents;
    machine.items = {item};
    machine.processes[42] = {at(100), {"tool", "--token=hunter2", "a b"}, ResourceUsage{4096, 1024},
                             {tcp(42, 9229, "*"), tcp(42, 3000, "127.0.0.1"), tcp(42, 3000, "127.0.0.1")}, 1000};

    auto r = request(42, 100.0, "/opt/demo/tool");
    auto details = loader.load(r);
    EXPECT_EQ(details.commandLine, "tool '--token=\u2022\u2022\u2022\u2022' 'a b'");
    ASSERT_TRUE(details.signature);
    EXPECT_EQ(details.signature->identifier, "/opt/demo/tool");
    ASSERT_TRUE(details.launchItem);
    EXPECT_EQ(details.launchItem->label, "org.demo.tool");
    EXPECT_EQ(details.workingDirectory, "/work/42");
    EXPECT_EQ(details.footprint, 4096u);
    EXPECT_EQ(details.peakFootprint, 4096u) << "never below the footprint";
    ASSERT_EQ(details.ports.size(), 2u) << "deduplicated";
    EXPECT_EQ(details.ports[0].port, 3000);
    EXPECT_TRUE(details.openFiles.empty()) << "files not asked for";
    EXPECT_EQ(details.openFileTotal, 1000);

    r.showFiles = true;
    machine.processes[42].usage.reset();
    machine.processes[42].sockets.clear();
    details = loader.refresh(details, r);
    EXPECT_EQ(details.openFiles.size(), 400u);
    EXPECT_EQ(details.openFileTotal, 1000);
    EXPECT_EQ(details.footprint, 4096u) << "a failed reading keeps the previous memory";
    EXPECT_TRUE(details.ports.empty()) << "ports are always replaced";
    EXPECT_EQ(details.commandLine, "tool '--token=\u2022\u2022\u2022\u2022' 'a b'");

    r.showFiles = false;
    machine.processes[42].descriptors = 12;
    details = loader.refresh(details, r);
    EXPECT_EQ(details.openFiles.size(), 400u) << "the list stays when files are hidden";
    EXPECT_EQ(details.openFileTotal, 12);
}

TEST_F(LoaderFixture, AReusedPidNeverShowsTheOtherProcess)
{
    machine.processes[42] = {at(500), {"intruder", "--secret-stuff"}, ResourceUsage{1, 1}, {tcp(42, 80, "*")}, 3};
    const auto details = loader.load(request(42, 100.0, "/usr/bin/old"));
    EXPECT_EQ(details.commandLine, std::nullopt);
    EXPECT_EQ(details.workingDirectory, std::nullopt);
    EXPECT_EQ(details.footprint, std::nullopt);
    EXPECT_TRUE(details.ports.empty());
    EXPECT_EQ(details.openFileTotal, std::nullopt);
    ASSERT_TRUE(details.signature) << "read from the path the user saw";
    EXPECT_EQ(details.signature->identifier, "/usr/bin/old");

    InspectorDetails shown;
    shown.commandLine = "old";
    EXPECT_EQ(loader.refresh(shown, request(42, 100.0)), shown) << "a refresh leaves what was shown";
    EXPECT_EQ(loader.load(request(42, 500.0004)).commandLine, "intruder --secret-stuff") << "the same process";
    EXPECT_EQ(loader.load(request(42, 500.4)).commandLine, std::nullopt)
        << "start times are exact now: 0.4 s apart is another process";
    EXPECT_EQ(loader.load(request(42, std::nullopt)).commandLine, "intruder --secret-stuff");
    EXPECT_EQ(loader.load(request(7, 100.0)), InspectorDetails{}) << "a process that is gone";
}

// The Qt models need an application; the UI suite may have made one already.
void ensureApplication()
{
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "zentrol_ui_tests";
    static char* argv[] = {name, nullptr};
    static auto* app = new QCoreApplication(argc, argv);
    (void)app;
}

// Lets every reading in the pool finish and its result arrive.
void settle()
{
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
}

template <class F>
bool processEventsUntil(F done)
{
    for (int i = 0; i < 1000 && !done(); ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    return done();
}

TEST(ProcessDetailLoader, ANewStartTimeLoadsAfreshAndDropsTheOldReading)
{
    ensureApplication();
    std::promise<void> releaseOld;
    auto oldGate = releaseOld.get_future().share();
    std::atomic<int> loads = 0, refreshes = 0;
    ProcessDetailLoader::Readers readers;
    readers.load = [&, oldGate](const InspectorDetailsRequest& r) {
        ++loads;
        InspectorDetails d;
        if (r.startTime == at(100)) {
            oldGate.wait();
            d.commandLine = "old";
        } else {
            d.commandLine = "new";
        }
        return d;
    };
    readers.refresh = [&](InspectorDetails d, const InspectorDetailsRequest& r) {
        ++refreshes;
        d.openFileTotal = r.showFiles ? 400 : 1;
        return d;
    };
    readers.facts = [](const InspectorDetailsRequest&) { return InspectorV3Facts{}; };
    readers.cpuTime = [](const InspectorDetailsRequest&) { return std::optional<CPUTimeSplit>(CPUTimeSplit(1.0, 2.0)); };
    ProcessDetailLoader model(readers);

    model.show({42, at(100), "old", {}, {}, false}, false);
    EXPECT_FALSE(model.loaded());
    model.show({42, at(200), "new", {}, {}, false}, false);
    ASSERT_TRUE(processEventsUntil([&] { return model.loaded(); }));
    EXPECT_EQ(model.details().commandLine, "new");

    releaseOld.set_value();
    settle();
    EXPECT_EQ(model.details().commandLine, "new") << "the old process's reading came late and was dropped";
    EXPECT_EQ(loads, 2);

    model.show({42, at(200), "renamed", {}, {}, false}, false);
    EXPECT_TRUE(model.loaded()) << "the same process is not loaded again";
    EXPECT_EQ(loads, 2);

    model.setShowFiles(true);
    ASSERT_TRUE(processEventsUntil([&] { return model.details().openFileTotal == 400; }))
        << "asking for files refreshes at once";
    ASSERT_TRUE(processEventsUntil([&] { return model.facts().cpuTime.has_value(); }));

    const int before = refreshes;
    model.show({42, at(200), "renamed", {}, {}, false}, true);
    model.sampleArrived();
    settle();
    EXPECT_EQ(refreshes, before) << "an ended process is never refreshed";
}

TEST(BrowserArgumentsLoader, ReadsMissingProcessesOnceOffTheGuiThread)
{
    ensureApplication();
    std::atomic<int> reads = 0;
    const auto guiThread = QThread::currentThread();
    std::atomic<bool> offThread = true;
    BrowserArgumentsLoader loader([&](int32_t pid) -> std::optional<std::vector<std::string>> {
        ++reads;
        offThread = offThread && QThread::currentThread() != guiThread;
        if (pid == 2) return std::nullopt;
        return std::vector<std::string>{"helper", "--type=renderer"};
    });
    std::vector<ProcessRow> rows(2);
    rows[0].sample.pid = 1;
    rows[1].sample.pid = 2;

    std::optional<BrowserArgumentsCache::Arguments> got;
    loader.arguments(rows, [&](BrowserArgumentsCache::Arguments a) { got = std::move(a); });
    ASSERT_TRUE(processEventsUntil([&] { return got.has_value(); }));
    EXPECT_EQ(got->at(1), (std::vector<std::string>{"helper", "--type=renderer"}));
    EXPECT_TRUE(got->at(2).empty());
    EXPECT_EQ(reads, 2);
    EXPECT_TRUE(offThread);

    got.reset();
    loader.arguments(rows, [&](BrowserArgumentsCache::Arguments a) { got = std::move(a); });
    ASSERT_TRUE(processEventsUntil([&] { return got.has_value(); }));
    EXPECT_EQ(reads, 2) << "all known: no reading";
}

}  // namespace
}  // namespace zentrol
