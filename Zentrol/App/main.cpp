#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>

#include <sys/prctl.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Zentrol/App/AppInstance.h"
#include "Zentrol/App/LaunchRefusal.h"
#include "Zentrol/App/QuitOnSignal.h"
#include "Zentrol/App/StagedUpdateLaunch.h"
#include "Zentrol/App/ZentrolApp.h"
#include "Zentrol/App/ZentrolAppIcon.h"
#include "Zentrol/Live/StoredDataNotices.h"
#include "Zentrol/TrafficEngine/SystemProxyLaunchRecovery.h"
#include "core/common/CryptoLifetime.h"
#include "core/common/ZentrolPaths.h"
#include "halvora/HalvoraType.h"
#include "halvora/HalvoraUpdateWindows.h"
#include "platform/linux/LinuxProcessReader.h"
#include "platform/linux/PlistSettingsStore.h"
#include "platform/linux/ProcessStartTime.h"
#include "zentrol/platform/LoginItem.h"

namespace {

// When a Zentrol runs for this data folder already, it takes the links or
// comes to the front, and this launch ends with the status answered; nothing
// when this launch holds the lock and starts the app. A lock it can't use is
// `refused`, with the sentence that says so.
std::optional<int> handOverToTheRunningApp(zentrol::InstanceLock& lock, const zentrol::ZentrolApp::Options& options,
                                           std::string& refused)
{
    QJsonArray urls;
    for (const auto& url : options.urls) urls.append(QString::fromStdString(url));
    const QJsonObject request{{"open", urls}, {"activate", !options.launchedAtLogin}};
    using Clock = std::chrono::steady_clock;
    // Long enough for a running app that is still starting to answer.
    const auto until = Clock::now() + std::chrono::seconds(15);
    for (;;) {
        const auto taken = lock.take();
        if (!taken) {
            refused = taken.error();
            return 1;
        }
        if (*taken) return std::nullopt;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0) break;
        // Asked again when the holder ends before it answers: then this launch takes its place.
        if (zentrol::AppInstance::ask(request, int(left)).value("ok").toBool()) return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    std::fprintf(stderr, "Zentrol: Zentrol is already running.\n");
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    // The very first act: from here on no other process of this user may
    // write into this one's memory or trace it, which the helper asks of
    // whoever drives the fans.
    ::prctl(PR_SET_DUMPABLE, 0);

    // First, before any OpenSSL use: its state must outlive the pool threads.
    zentrol::keepCryptoUntilExit();

    // Before the sampler keeps its /proc files open: room for every process's.
    zentrol::LinuxProcessReader::raiseDescriptorLimit();

    // Before any start time is read: the pause journal of an earlier run
    // must compare start times computed from the same boot time.
    zentrol::ProcessStartTime::shared().keepBootTimeIn(zentrol::ZentrolPaths::bootTimeFile());

    zentrol::ZentrolApp::Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == zentrol::LoginItem::launchArgument) options.launchedAtLogin = true;
        else if (argument.rfind("zentrol:", 0) == 0) options.urls.push_back(argument);
        else options.arguments.push_back(argument);
    }

    zentrol::ZentrolApp::runOnlyCodeFromFiles();
    zentrol::ZentrolApp::useOnlyTheUsersSessionBus();

    // One Zentrol per user and data folder. Before a display is opened, so
    // that a launch from a cron job or an ssh shell hands its links over too.
    auto lock = std::make_unique<zentrol::InstanceLock>();
    std::string refused;
    if (const auto handedOver = handOverToTheRunningApp(*lock, options, refused)) {
        // A launch the user made, or the session at login, never ends unseen.
        if (!refused.empty()) return zentrol::LaunchRefusal::end(argc, argv, refused, options.launchedAtLogin);
        return *handedOver;
    }

    // A verified update staged by the last run is put in place first; the
    // new program then starts instead of this one.
    zentrol::StagedUpdateLaunch update = zentrol::StagedUpdateLaunch::atStart(argv);

    QApplication app(argc, argv);
    QApplication::setApplicationName("Zentrol");
    QApplication::setOrganizationDomain("halvora.com");
    QApplication::setDesktopFileName(QString::fromUtf8(zentrol::ZentrolPaths::appBundleID.data(),
                                                       static_cast<qsizetype>(zentrol::ZentrolPaths::appBundleID.size())));
    QApplication::setWindowIcon(zentrol::ZentrolAppIcon::icon());
    // Plain widgets read the kit's body font too.
    QApplication::setFont(zentrol::HalvoraType::font(zentrol::HalvoraType::Style::body));

    zentrol::AppInstance instance;
    if (!instance.listen(std::move(lock))) {
        std::fprintf(stderr, "Zentrol: %s\n", instance.errorString().toLocal8Bit().constData());
        return 1;
    }

    zentrol::app::quitOnTerminationSignals();
    // The run's one settings store, before anything reads or writes a
    // setting: the app, the traffic store and the proxy's recovery share it,
    // so the store that finds the file unreadable is the one that says so.
    const auto settings = zentrol::PlistSettingsStore::shared(zentrol::ZentrolPaths::settingsFile(), options.arguments);
    // Web proxies a crash left pointing at the inspector are put back, and
    // quitting puts back whatever this run points at it.
    zentrol::SystemProxyLaunchRecovery::recoverAtLaunch(QApplication::arguments());
    zentrol::ZentrolApp zentrolApp(options);
    if (const auto& damage = update.damage())
        zentrol::StoredDataNotices::shared().post(QStringLiteral("install.json"), QString::fromStdString(*damage));
    zentrolApp.launch(instance);
    // Up and running: a new version keeps its place, and the user hears of
    // a staged update that could not be installed.
    std::unique_ptr<zentrol::HalvoraUpdateWindows> updateWindows;
    QTimer::singleShot(0, &app, [&] {
        update.started();
        if (!update.failure()) return;
        updateWindows = std::make_unique<zentrol::HalvoraUpdateWindows>(zentrol::HalvoraUpdateWindows::appName());
        updateWindows->showError(*update.failure());
    });
    return QApplication::exec();
}
