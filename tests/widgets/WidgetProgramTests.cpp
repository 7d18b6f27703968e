#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/wait.h>

#include "core/widget/WidgetSnapshotFile.h"
#include "tests/support/TestSupport.h"
#include "widgets/WidgetOptions.h"
#include "widgets/WidgetTimelineHost.h"
#include "widgets/WidgetWindow.h"

namespace zentrol::widgets {
namespace {

Date at(double seconds) { return Date::fromTimeIntervalSince1970(seconds); }

ZentrolWidgetSnapshot reading(Date generated, const std::string& cpu)
{
    return ZentrolWidgetSnapshot(generated, "All calm.", 0, {{"CPU", cpu, "all cores", 0, 0.1}}, {}, {});
}

// The host moves to the stale entry when its date comes, and reloads when
// the app replaces the file or asks for a reload.
TEST(WidgetTimelineHost, FollowsTheTimelineAndTheContainer)
{
    test::TempDir dir;
    const std::string container = dir.path() + "/Group/" + std::string(WidgetSnapshotFile::appGroupID);
    Date now = at(1'700'000'000);
    WidgetTimelineHost host(SnapshotProvider(container), [&] { return now; });
    EXPECT_TRUE(host.current().snapshot.isEmpty()) << "no container yet";

    QSignalSpy changed(&host, &WidgetTimelineHost::entryChanged);
    ASSERT_TRUE(WidgetSnapshotFile::write(reading(now, "12%"), container));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !host.current().snapshot.isEmpty(); }, 5000))
        << "the container appeared with a snapshot";
    EXPECT_EQ(host.timeline().entries.size(), 2u);
    EXPECT_FALSE(host.current().snapshot.isStale(host.current().date));

    now = now + 601;
    host.advance();
    EXPECT_TRUE(host.current().snapshot.isStale(host.current().date));
    EXPECT_EQ(host.current().date, at(1'700'000'601));

    ASSERT_TRUE(WidgetSnapshotFile::write(reading(now, "55%"), container));
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.current().snapshot.metrics[0].value == "55%"; }, 5000));

    // A reload request without a new file reads the file again too.
    const int before = changed.count();
    test::writeFile(WidgetSnapshotFile::path(container), *WidgetSnapshotFile::encode(reading(now, "77%")));
    now = now + 1;
    ASSERT_TRUE(WidgetSnapshotFile::requestReload(container, now));
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.current().snapshot.metrics[0].value == "77%"; }, 5000));
    EXPECT_GT(changed.count(), before);

    // Past the reload date the host asks for a new timeline by itself.
    now = now + 1801;
    host.advance();
    EXPECT_EQ(host.timeline().reloadAt, now + 1800);
}

TEST(WidgetWindow, ATapOpensTheLinkUnderThePointer)
{
    const Date now = at(1'700'000'000);
    test::TempDir dir;
    ASSERT_TRUE(WidgetSnapshotFile::write(
        ZentrolWidgetSnapshot(now, "x", 0, {{"CPU", "1%", "d", 0, 0.1}, {"MEM", "2 GB", "d", 0, 0.2}}, {}, {}),
        dir.path()));
    WidgetTimelineHost host(SnapshotProvider(dir.path()), [&] { return now; });
    std::vector<std::string> opened;
    WidgetWindow window(host, WidgetFamily::medium, [] { return WidgetTheme{}; },
                        [&](const std::string& url) { opened.push_back(url); });
    const WidgetRendering r = window.view().layout();
    ASSERT_EQ(r.links.size(), 2u);
    window.tap(r.links[1].rect.center());
    window.tap({2, 2});
    EXPECT_EQ(opened, (std::vector<std::string>{"zentrol://open?section=overview&tile=memory",
                                                "zentrol://open?section=overview"}));
}

TEST(WidgetOptions, ParsesTheCommandLine)
{
    const auto ok = WidgetOptions::parse({"--family", "large", "--appearance", "dark", "--contrast", "increased",
                                          "--png", "/tmp/x.png", "--scale", "2", "--now", "1700000000.5", "--gallery"});
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->family, WidgetFamily::large);
    EXPECT_EQ(ok->appearance, WidgetOptions::Appearance::dark);
    EXPECT_TRUE(ok->increasedContrast);
    EXPECT_EQ(ok->png, "/tmp/x.png");
    EXPECT_EQ(ok->scale, 2);
    EXPECT_EQ(ok->now, at(1'700'000'000.5));
    EXPECT_TRUE(ok->gallery);

    const std::vector<std::pair<std::vector<std::string>, std::string>> bad = {
        {{"--family", "huge"}, "Unknown widget size “huge”: use small, medium or large."},
        {{"--family", "extraLarge"}, "Unknown widget size “extraLarge”: use small, medium or large."},
        {{"--family"}, "The option --family needs a value."},
        {{"--scale", "9"}, "The scale must be a number from 1 to 4."},
        {{"--now", "soon"}, "The time must be a number of seconds since 1970."},
        {{"--bogus"}, "Unknown option “--bogus”."},
    };
    for (const auto& [args, message] : bad) {
        SCOPED_TRACE(message);
        const auto parsed = WidgetOptions::parse(args);
        ASSERT_FALSE(parsed);
        EXPECT_EQ(parsed.error(), message);
    }
}

std::string program() { return std::string(ZENTROL_BUNDLE_OUTPUT) + "/PlugIns/zentrol-widgets"; }

// Standard output, and standard error too when asked for.
std::pair<int, std::string> run(const std::string& arguments, bool withErrors = false)
{
    std::string output;
    const std::string errors = withErrors ? " 2>&1" : " 2>/dev/null";
    FILE* pipe = ::popen(("QT_QPA_PLATFORM=offscreen " + program() + " " + arguments + errors).c_str(), "r");
    if (!pipe) return {-1, ""};
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    const int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// The built program against a container as the app leaves it.
TEST(WidgetProgram, ListsTheTimelineAndRendersPNGs)
{
    test::TempDir dir;
    const double now = 1'700'000'000;
    ASSERT_TRUE(WidgetSnapshotFile::write(reading(at(now - 600), "12%"), dir.path()));

    const auto [status, out] = run("--print-timeline --container " + dir.path() + " --now 1700000000");
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out, R"({"entries":[{"date":1700000000,"metrics":1,"stale":false},)"
                   R"({"date":1700000001,"metrics":1,"stale":true}],"reloadAt":1700001800})"
                   "\n");

    const std::string png = dir.path() + "/small.png";
    const auto [pngStatus, pngOut] =
        run("--family small --scale 2 --appearance dark --png " + png + " --container " + dir.path());
    EXPECT_EQ(pngStatus, 0) << pngOut;
    EXPECT_EQ(QImage(QString::fromStdString(png)).size(), QSize(340, 340));

    const auto [badStatus, badOut] = run("--family huge", true);
    EXPECT_EQ(badStatus, 64);
    EXPECT_NE(badOut.find("Unknown widget size “huge”"), std::string::npos) << badOut;
}

}  // namespace
}  // namespace zentrol::widgets
