// The widget program: the "Mac Health" widget in a frameless window, or
// rendered once to a PNG. It reads the snapshot the app writes into the
// shared container and never talks to the app.
#include <QGuiApplication>
#include <QImageWriter>
#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/common/JSONWriter.h"
#include "core/common/SessionBus.h"
#include "zentrol/desktop/DesktopAppearance.h"
#include "widgets/WidgetAppearance.h"
#include "widgets/WidgetOptions.h"
#include "widgets/WidgetPlacement.h"
#include "widgets/WidgetTimelineHost.h"
#include "widgets/ZentrolWidgetBundle.h"
#include "widgets/WidgetWindow.h"

using namespace zentrol;
using namespace zentrol::widgets;

namespace {

int printTimeline(const SnapshotTimeline& timeline)
{
    nlohmann::json entries = nlohmann::json::array();
    for (const SnapshotEntry& e : timeline.entries)
        entries.push_back({{"date", e.date.timeIntervalSince1970()},
                           {"metrics", e.snapshot.metrics.size()},
                           {"stale", e.snapshot.isStale(e.date)}});
    const auto text = JSONWriter::write({{"entries", entries}, {"reloadAt", timeline.reloadAt.timeIntervalSince1970()}},
                                        JSONWriter::Style::compact());
    std::printf("%s\n", text.value_or("{}").c_str());
    return 0;
}

// SIGTERM and SIGINT end the program as a quit would, so the widget's
// placement is taken back on the way out.
int signalPipe[2] = {-1, -1};

void quitOnTerminationSignals(QGuiApplication& app)
{
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    struct sigaction action {};
    action.sa_handler = [](int) {
        const char byte = 1;
        (void)!::write(signalPipe[1], &byte, 1);
    };
    ::sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] { QGuiApplication::quit(); });
}

// Whether a window can be shown: a display, or a platform chosen by hand.
bool hasDisplay()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (const char* value = std::getenv(name); value && *value) return true;
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    // The options first: help, a bad option and the timeline need no display.
    std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
    const auto parsed = WidgetOptions::parse(arguments);
    if (!parsed) {
        std::fprintf(stderr, "zentrol-widgets: %s\n%s", parsed.error().c_str(), WidgetOptions::usage());
        return 64;
    }
    const WidgetOptions& options = *parsed;
    if (options.help) {
        std::fputs(WidgetOptions::usage(), stdout);
        return 0;
    }
    if (!hasDisplay()) {
        if (!options.png && !options.printTimeline) {
            std::fputs("zentrol-widgets: There is no display to show the widget on: set DISPLAY, or render it with "
                       "--png FILE.\n",
                       stderr);
            return 69;
        }
        // A picture or a listing is drawn without a screen.
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    // Before Qt's platform asks for a bus (a widget host or a login item may
    // start this program without an address): the user's, or none.
    (void)SessionBus::useOnlyTheUsersBus();
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("zentrol-widgets"));
    QGuiApplication::setDesktopFileName(QStringLiteral("com.halvora.zentrol.widgets"));

    const SnapshotProvider provider(options.container.value_or(SnapshotProvider::defaultContainer()));
    const Date now = options.now.value_or(WidgetTimelineHost::systemClock());
    if (options.printTimeline) return printTimeline(provider.timeline(now));

    // The automatic appearance is the desktop's, read before the first
    // drawing and followed after it.
    std::unique_ptr<DesktopAppearance> desktop;
    if (options.appearance == WidgetOptions::Appearance::automatic) {
        desktop = std::make_unique<DesktopAppearance>(nullptr);
        desktop->waitForFirstReading(3000);
    }
    WidgetAppearance appearance(options, desktop.get());

    if (options.png) {
        const SnapshotEntry entry =
            options.gallery ? provider.snapshot(now, true) : provider.timeline(now).entries.front();
        const QImage image = ZentrolWidgetView(entry, options.family, appearance.theme()).image(options.scale);
        QImageWriter writer(QString::fromStdString(*options.png), "png");
        if (!writer.write(image)) {
            std::fprintf(stderr, "zentrol-widgets: Couldn’t write “%s”: %s\n", options.png->c_str(),
                         writer.errorString().toStdString().c_str());
            return 1;
        }
        return 0;
    }

    quitOnTerminationSignals(app);
    WidgetTimelineHost host(provider);
    WidgetWindow window(host, options.family, [&appearance] { return appearance.theme(); },
                        WidgetWindow::openWithDesktop);
    appearance.redraw(&window);
    window.show();
    // Shown on the desktop: the app learns that a widget wants its snapshot.
    const WidgetPlacementRegistration placement(
        provider.container(),
        {std::string(ZentrolOverviewWidget::kind), std::string(rawValue(options.family)), static_cast<int64_t>(::getpid())});
    if (placement.error())
        std::fprintf(stderr, "zentrol-widgets: Couldn’t tell Zentrol about the widget: %s\n", placement.error()->c_str());
    return QGuiApplication::exec();
}
