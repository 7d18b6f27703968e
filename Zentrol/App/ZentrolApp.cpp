#include "Zentrol/App/ZentrolApp.h"

#include <unistd.h>

#include <QApplication>
#include <QDBusConnection>
#include <QLocale>
#include <QSocketNotifier>
#include <QTimer>

#include <functional>
#include <optional>

#include "Zentrol/Alerts/AlertLogStore.h"
#include "Zentrol/Alerts/AlertNotifier.h"
#include "Zentrol/Alerts/OptimizeService.h"
#include "Zentrol/App/AppInstance.h"
#include "Zentrol/Live/AppWindows.h"
#include "Zentrol/Live/ChartHistoryStore.h"
#include "Zentrol/Live/GlobalShortcuts.h"
#include "zentrol/desktop/GlobalKeyRegistry.h"
#include "Zentrol/Live/ProcessMonitor.h"
#include "Zentrol/Timeline/HistoryExporter.h"
#include "Zentrol/Live/QtSleeper.h"
#include "Zentrol/App/QuitConfirmationDialog.h"
#include "Zentrol/Live/SharedModels.h"
#include "Zentrol/App/ShortcutsActions.h"
#include "Zentrol/Live/TickSource.h"
#include "Zentrol/Live/WidgetSnapshotWriter.h"
#include "Zentrol/App/ZentrolAppDelegate.h"
#include "Zentrol/App/ZentrolCommands.h"
#include "Zentrol/Live/ZentrolNavigation.h"
#include "Zentrol/App/ZentrolOnboarding.h"
#include "Zentrol/App/ZentrolRouter.h"
#include "Zentrol/MainWindow/CommandPaletteView.h"
#include "Zentrol/MainWindow/MainWindow.h"
#include "Zentrol/MenuBar/MenuBarController.h"
#include "Zentrol/Network/NetworkConnectionsStore.h"
#include "Zentrol/Overview/OverviewContext.h"
#include "Zentrol/Overview/ShareCard.h"
#include "Zentrol/ProcessList/FloatingPalette.h"
#include "Zentrol/Network/NetworkSectionView.h"
#include "Zentrol/Live/SectionContext.h"
#include "Zentrol/Hardware/HardwareServices.h"
#include "Zentrol/HelperClient/FanController.h"
#include "Zentrol/HelperClient/HelperConnection.h"
#include "Zentrol/HelperClient/HelperManager.h"
#include "Zentrol/Live/CommandLineToolInstaller.h"
#include "Zentrol/Live/EnergyGuard.h"
#include "Zentrol/Live/FloatOnTop.h"
#include "Zentrol/Settings/SettingsPanes.h"
#include "Zentrol/Settings/SettingsWindow.h"
#include "Zentrol/Live/ShortcutBindings.h"
#include "Zentrol/Live/TimelineModel.h"
#include "Zentrol/Live/TimelineRecorder.h"
#include "Zentrol/Views/HUDTheme.h"
#include "Zentrol/Views/SignalConfirmation.h"
#include "Zentrol/TrafficEngine/TrafficInspectorStore.h"
#include "Zentrol/TrafficViews/TrafficInspectorView.h"
#include "core/common/Clock.h"
#include "core/common/NumberStyle.h"
#include "core/common/SettingsKeys.h"
#include "core/common/SessionBus.h"
#include "core/common/ZentrolPaths.h"
#include "core/system/DisplayUnits.h"
#include "core/widget/WidgetSnapshotFile.h"
#include "halvora/HalvoraAboutView.h"
#include "halvora/HalvoraLinks.h"
#include "halvora/HalvoraThemeStore.h"
#include "halvora/HalvoraThemed.h"
#include "halvora/HalvoraUpdater.h"
#include "platform/linux/DesktopEntries.h"
#include "zentrol/desktop/DesktopAppearance.h"
#include "halvora/HalvoraEnvironment.h"
#include "platform/linux/DesktopEntryRegistration.h"
#include "platform/linux/PlistSettingsStore.h"
#include "platform/linux/ProcessStartTime.h"
#include "Zentrol/Live/StoredDataNotices.h"
#include "core/common/StoredDamage.h"
#include "core/process/ProcessColumnLayout.h"
#include "core/system/BatterySessionTracker.h"
#include "core/system/FanCurve.h"
#include "platform/linux/WidgetHostFolder.h"
#include "platform/linux/XdgAutostartLoginItem.h"
#include "services/ProcessNetworkSampler.h"
#include "services/SamplingEngine.h"
#include "services/SamplerDemandBoard.h"
#include "zentrol/desktop/X11RunningApplications.h"

namespace zentrol {

namespace {

std::string executablePath()
{
    return QCoreApplication::applicationFilePath().toStdString();
}

// The bytes of a stored value kept as data or as text.
std::optional<std::string> storedBytes(const PlistValue& value)
{
    if (const std::string* data = value.asData()) return *data;
    if (const std::string* text = value.asString()) return *text;
    return std::nullopt;
}

// Values of the settings with a format of their own that the app writes
// back over what it reads: one it can't read is copied to a key of its own
// first, and said. (The alert rules and the paused-process list are kept by
// their own readers.)
void keepUnreadableValues(SettingsStore& settings)
{
    struct StoredValue {
        std::string key;
        const char* what;
        const char* instead;
        bool plural;
        std::function<bool(const std::string&)> reads;
    };
    const StoredValue values[] = {
        {std::string(ProcessColumnLayout::defaultsKey), "process list columns", "showing the standard columns", true,
         [](const std::string& b) { return ProcessColumnLayout::decoded(std::string_view(b)).has_value(); }},
        {FanController::curveKey, "fan curve", "using the balanced curve", false,
         [](const std::string& b) { return FanCurve::fromStoredJSON(b).has_value(); }},
        {std::string(BatterySessionTracker::settingsKey), "battery charge history", "starting a new one", false,
         [](const std::string& b) { return BatterySessionTracker::decoded(b).has_value(); }},
    };
    for (const StoredValue& value : values) {
        const auto stored = settings.object(value.key);
        if (!stored) continue;
        const auto bytes = storedBytes(*stored);
        if (bytes && value.reads(*bytes)) continue;
        const auto kept = settings.keepValueAside(value.key);
        if (!kept) continue;  // left where it is; its reader falls back to the default
        StoredDataNotices::shared().post(
            QString::fromStdString(value.key),
            QString::fromStdString(StoredDamage::keptInSettings(value.what, value.instead, *kept, value.plural)));
    }
}

// Where to install the command, asked in the kit's alert.
CommandLineToolInstaller::Choice askWhereToInstall(bool systemLinkIsForeign)
{
    using Choice = CommandLineToolInstaller::Choice;
    Choice chosen = Choice::cancel;
    const auto choose = [&chosen](Choice choice) { return [&chosen, choice] { chosen = choice; }; };
    std::vector<ConfirmationAlert::Button> buttons{{QStringLiteral("Cancel"), false, {}},
                                                   {QStringLiteral("Install in ~/.local/bin"), false,
                                                    choose(Choice::userFolder)}};
    if (!systemLinkIsForeign)
        buttons.push_back({QStringLiteral("Install in /usr/local/bin\u2026"), false, choose(Choice::systemFolder)});
    ConfirmationAlert alert(QStringLiteral("Install the zentrol Command"),
                            systemLinkIsForeign
                                ? QStringLiteral("Another program already uses /usr/local/bin/zentrol. Zentrol can "
                                                 "install the command in ~/.local/bin instead.")
                                : QStringLiteral("/usr/local/bin needs an administrator password. ~/.local/bin needs "
                                                 "none, but must be on your shell\u2019s PATH."),
                            std::move(buttons), QApplication::activeWindow());
    alert.exec();
    return chosen;
}

}  // namespace

void ZentrolApp::runOnlyCodeFromFiles() { qputenv("QT_ENABLE_REGEXP_JIT", "0"); }

void ZentrolApp::useOnlyTheUsersSessionBus() { (void)SessionBus::useOnlyTheUsersBus(); }

ZentrolApp::ZentrolApp(Options options, QObject* parent) : QObject(parent), options_(std::move(options))
{
    settings_ = PlistSettingsStore::shared(ZentrolPaths::settingsFile(), options_.arguments);
    // Asked before anything of this launch writes a key. Settings that can't
    // be read were someone's settings: never a first run.
    priorSettings_ = settings_->isUnreadable() || hasPriorSettings(settings_->storedKeys());
    // A change that can't be written is said once, and again only after one was.
    settings_->setSaveWatcher([](const std::optional<std::string>& failure) {
        QMetaObject::invokeMethod(
            &StoredDataNotices::shared(),
            [failure] {
                const QString subject = QString::fromLatin1(StoredDataNotices::settingsNotSaved);
                if (failure) StoredDataNotices::shared().post(subject, QString::fromStdString(*failure));
                else StoredDataNotices::shared().withdraw(subject);
            },
            Qt::QueuedConnection);
    });
    // A settings file set aside is said as at launch, when a write under the
    // running app finds it damaged or replaced too.
    settings_->setDamageWatcher([](const std::string& sentence) {
        QMetaObject::invokeMethod(
            &StoredDataNotices::shared(),
            [sentence] {
                StoredDataNotices::shared().post(QString::fromLatin1(StoredDataNotices::settingsFile),
                                                 QString::fromStdString(sentence));
            },
            Qt::QueuedConnection);
    });
    keepUnreadableValues(*settings_);
    if (settings_->isUnreadable()) {
        // This launch writes its settings, so the unreadable file goes aside
        // now, with the one key that keeps the welcome from showing.
        (void)settings_->setBool(OnboardingWindowHost::defaultsKey, true);
        if (const auto sentence = settings_->damageSentence())
            StoredDataNotices::shared().post(QString::fromLatin1(StoredDataNotices::settingsFile),
                                             QString::fromStdString(*sentence));
    }
    if (const int fd = settings_->watchDescriptor(); fd >= 0) {
        settingsWatch_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        connect(settingsWatch_.get(), &QSocketNotifier::activated, this, [this] { settings_->handleWatchEvents(); });
    }
    HalvoraThemeStore::useSettings(*settings_);
    // The status colours, density and number font every surface draws
    // with, from the first one shown: a login launch shows only the tray.
    HUDAppearance::follow(*settings_);
    // "System" is the desktop's scheme and contrast, followed while running.
    desktopAppearance_ = std::make_unique<DesktopAppearance>(
        settings_.get(), options_.desktopBus.empty() ? QDBusConnection::sessionBus()
                                                     : QDBusConnection::connectToBus(
                                                           QString::fromStdString(options_.desktopBus),
                                                           QStringLiteral("zentrol-desktop-appearance")));
    HalvoraEnvironment::follow(*desktopAppearance_);
    // Before any window is themed: the kit's pieces, Qt's widgets and what
    // opens on its own (menus, file dialogs) take the views' colours.
    kitDefaults_ = HalvoraThemeColor::setDefaults(&HUDTheme::defaultColor);
    appAppearance_ = std::make_unique<HalvoraApplicationThemed>(HalvoraThemeStore::shared());
    // Before any menu or window of the kit reads it.
    HalvoraAppIdentity::registerIdentity(QString::fromLatin1(appName), QString::fromLatin1(appSlug));
    // Launchers and "zentrol:" links find this program by its desktop entry.
    if (const auto entry = DesktopEntryRegistration::ensure(ZentrolPaths::dataHome(), executablePath());
        entry && entry->damage)
        StoredDataNotices::shared().post(QStringLiteral("com.halvora.zentrol.desktop"),
                                         QString::fromStdString(*entry->damage));
    // The boot time every start time is computed from, kept where main()
    // said: read now, so what it found is said with the rest.
    (void)ProcessStartTime::shared().bootTime();
    if (const auto damage = ProcessStartTime::shared().storeDamage())
        StoredDataNotices::shared().post(QStringLiteral("boot-time.json"), QString::fromStdString(*damage));

    // The delegate and what it works through.
    windows_ = std::make_unique<AppWindows>();
    router_ = std::make_unique<ZentrolRouter>(*windows_, SystemClock::shared());
    loginItem_ = std::make_unique<XdgAutostartLoginItem>(ZentrolPaths::configHome(), executablePath());
    delegate_ = std::make_unique<ZentrolAppDelegate>(ZentrolAppDelegate::Dependencies{
        *settings_, *windows_, *router_, *loginItem_, GlobalShortcuts::shared(), &HalvoraThemeStore::shared(),
        &systemUptimeSeconds, options_.launchedAtLogin});

    // The number style: the locale's decimal separator; the app's only
    // localization is English, so the byte units stay as they are.
    const QString decimal = QLocale::system().decimalPoint();
    NumberStyle::setCurrent(NumberStyle::forLocale(decimal.toStdString(), "en"));

    desktopEntries_ = std::make_unique<DesktopEntries>(DesktopEntries::forThisUser());
    runningApplications_ = X11RunningApplications::create(desktopEntries_.get());
    sleeper_ = std::make_unique<QtSleeper>();
    widgetWriter_ = std::make_unique<WidgetSnapshotWriter>(
        std::make_unique<WidgetHostFolder>(ZentrolPaths::groupContainer(WidgetSnapshotFile::appGroupID)),
        [] { return std::optional<std::string>(ZentrolPaths::groupContainer(WidgetSnapshotFile::appGroupID)); });

    timeline_ = std::make_unique<TimelineModel>(*settings_, TimelineModel::makeRecorder(*settings_));
    const auto& clock = SystemClock::shared();
    alertLog_ = std::make_unique<AlertLogStore>(*settings_, AlertLogStore::defaultPath(), clock);
    notifier_ = options_.notificationBus.empty()
                    ? std::make_unique<AlertNotifier>(*settings_, clock)
                    : std::make_unique<AlertNotifier>(*settings_, clock,
                                                      QDBusConnection::connectToBus(
                                                          QString::fromStdString(options_.notificationBus),
                                                          QString::fromStdString(options_.notificationBus)));
    alertRouting_ = std::make_unique<AlertRouting>(*alertLog_, notifier_.get());
    monitor_ = std::make_unique<ProcessMonitor>(ProcessMonitor::Dependencies{
        *settings_,
        *timeline_,
        clock,
        *sleeper_,
        // Counters of processes this user may not read come from the helper.
        std::make_unique<EngineTickSource>(std::make_unique<SamplingEngine>(
            [](std::vector<ProcessSample>& samples) { return HelperConnection::shared().completeTaskCounters(samples); })),
        // Every second in front: read in this process rather than by starting nettop each time.
        std::make_unique<ProcessNetworkSampler>(std::make_unique<SocketTableNetworkSource>(SocketOwnerIndex::shared()), clock),
        *runningApplications_,
        SamplerDemandBoard::shared(),
        desktopEntries_.get(),
        widgetWriter_.get(),
        &ChartHistoryStore::shared(),
        alertRouting_.get(),
        static_cast<uint32_t>(::geteuid()),
        static_cast<int32_t>(::getpid()),
    });
    navigation_ = std::make_unique<ZentrolNavigation>();
    optimize_ = std::make_unique<OptimizeService>(*monitor_);
    notifier_->install();
    // Stored data that could not be read is said in the main window; with
    // only the tray running, as a notification.
    connect(&StoredDataNotices::shared(), &StoredDataNotices::noticePosted, this,
            [this](const QString& subject, const QString& sentence) { notifyStoredDataNotice(subject, sentence); });
    notifier_->onAction = [this](const ProcessMonitor::NotificationAction& action) { monitor_->handleNotificationAction(action); };
    // A click on an alert opens the main window on its process, once launching
    // has finished and the delegate has installed the hook.
    notifier_->onReveal = [](std::optional<int32_t> pid) {
        if (const auto& reveal = AppHooks::revealProcess()) reveal(pid);
    };
    SharedModels::set({monitor_.get(), timeline_.get(), navigation_.get()});

    DisplayUnits::setCurrent(storedDisplayUnits(*settings_));

    // Updates: the maker's feed for this app, checked by the shared updater
    // (which stays off, saying why, while the bundle carries no signing key).
    HalvoraUpdater::useSettings(settings_.get());
    HalvoraUpdater::setShowsAppIcon(
        [this] { return delegate_->activationPolicy() == ZentrolAppDelegate::ActivationPolicy::regular; });
    HalvoraUpdater::start(HalvoraUpdateFeed::appcastURL(QString::fromLatin1(appSlug), HalvoraUpdateFeed::baseURL()));

    sectionContext_ = std::make_unique<SectionContext>(
        SectionContext{*monitor_, *navigation_, *timeline_, *settings_, *windows_, alertLog_.get(), optimize_.get()});
    // The File menu's snapshot image reads the live figures and the replayed moment, as the Overview does.
    snapshotContext_ = std::make_unique<OverviewContext>(
        OverviewContext{*monitor_, *navigation_, *timeline_, *settings_, {}, nullptr, nullptr, nullptr});

    // The helper's registration, and the fans it drives.
    helperService_ = SystemdHelperService::forThisApp();
    helperManager_ = std::make_unique<HelperManager>(*helperService_, HelperConnection::shared());
    fans_ = std::make_unique<FanController>(FanController::Dependencies{
        *settings_, HelperConnection::shared(), clock, FanController::machineSensors(),
        [this] { return helperManager_->state() == HelperManager::State::enabled; }});
    helperManager_->setFanController(fans_.get());
    helperManager_->start();
    hardwareServices_ = HardwareServices::start(
        *settings_, [this] { return notifier_->authorizationStatus() != AlertNotifier::Authorization::denied; },
        [this] { notifier_->requestAuthorization(); });
    sectionContext_->notifier = notifier_.get();
    sectionContext_->hardware = hardwareServices_.get();
    sectionContext_->fans = fans_.get();
    sectionContext_->helper = helperManager_.get();

    CommandLineToolInstaller::shared().setChooser(&askWhereToInstall);
    settingsContext_ = std::make_unique<SettingsContext>(SettingsContext{
        *monitor_, *timeline_, *settings_, *loginItem_, CommandLineToolInstaller::shared(),
        ZentrolPaths::applicationSupport(), helperManager_.get(), notifier_.get(), alertLog_.get()});
    shortcutBindings_ = std::make_unique<GlobalShortcutBindings>(*settings_, X11GlobalKeyRegistry::create(), GlobalShortcuts::shared());
    settingsContext_->shortcuts = shortcutBindings_.get();
    // After the shared stores exist.
    EnergyGuard::shared().start(*monitor_);

    // The command palette floating over every window: the global shortcut and palette links.
    FloatingPalette& palette = FloatingPalette::shared();
    palette.setModels(monitor_.get(), navigation_.get(), windows_.get());
    palette.setContentFactory([this](const std::string& query, ZentrolNavigation& navigation, QWidget* panel) -> QWidget* {
        halvoraThemedIfEnabled(panel);
        return new CommandPaletteView(*monitor_, navigation, [this] { windows_->openSettings(); },
                                      QString::fromStdString(query), panel);
    });
    delegate_->togglePalette = [] { FloatingPalette::shared().toggle(); };
    router_->showPalette = [](const std::string& query) { FloatingPalette::shared().show(query); };

    commands_ = std::make_unique<ZentrolCommands>(*monitor_, *navigation_, *windows_);
    commands_->showWelcome = [this] {
        OnboardingWindowHost::shared().show(*monitor_, *settings_, notifier_.get(), windows_->window(AppWindows::mainID));
    };
    confirmation_ = std::make_unique<QuitConfirmationDialog>();
    actions_ = std::make_unique<ShortcutsActions>(
        ShortcutsActions::machineDependencies(clock, *settings_, *runningApplications_, *confirmation_));
    registerScenes();
    delegate_->makeMenuBar = [this](const SharedModels&, QObject* parent) -> MenuBarControl* {
        auto* controller = MenuBarController::makeForApp(*monitor_, *timeline_, *navigation_, *settings_, *windows_,
                                                         [owner = QPointer<ZentrolAppDelegate>(delegate_.get())](bool accessory) {
                                                             if (owner)
                                                                 owner->setActivationPolicy(
                                                                     accessory ? ZentrolAppDelegate::ActivationPolicy::accessory
                                                                               : ZentrolAppDelegate::ActivationPolicy::regular);
                                                         },
                                                         parent,
                                                         [this] { return notifier_->lastAlertDate(); },
                                                         hardwareServices_ ? hardwareServices_->bluetooth.get() : nullptr);
        // The dashboard's alert ring follows each posted alert at once.
        connect(notifier_.get(), &AlertNotifier::didPost, controller, &MenuBarController::alertPosted);
        return controller;
    };
    connect(delegate_.get(), &ZentrolAppDelegate::activationPolicyChanged, this, &ZentrolApp::applyActivationPolicy);
}

ZentrolApp::~ZentrolApp()
{
    settings_->setSaveWatcher({});
    settings_->setDamageWatcher({});
    // The shared palette outlives this object: it closes and lets go of the models.
    FloatingPalette::shared().close(false);
    FloatingPalette::shared().setContentFactory({});
    FloatingPalette::shared().setModels(nullptr, nullptr, nullptr);
    SharedModels::clear();
    if (!options_.notificationBus.empty())
        QDBusConnection::disconnectFromBus(QString::fromStdString(options_.notificationBus));
    // The shared updater outlives this object: it lets go of what it borrowed.
    HalvoraUpdater::setShowsAppIcon({});
    HalvoraUpdater::useSettings(nullptr);
    // The windows watch the models: they go first.
    windows_.reset();
    if (widgetWriter_) widgetWriter_->drain();
    appAppearance_.reset();
    // What follows in this process (another app of a test) starts from a light desktop again.
    desktopAppearance_.reset();
    HalvoraEnvironment::setDesktop({});
    if (!options_.desktopBus.empty()) QDBusConnection::disconnectFromBus(QStringLiteral("zentrol-desktop-appearance"));
    HalvoraThemeColor::setDefaults(kitDefaults_);
}

void ZentrolApp::registerScenes()
{
    windows_->registerScene(AppWindows::mainID, [this]() -> QWidget* {
        auto* window = new MainWindow(*sectionContext_);
        commands_->install(window->menuBar());
        commands_->addExportAction(window->exportAction());
        commands_->addExportAction(exportSnapshotImageAction(*snapshotContext_, window));
        commands_->addExportAction(new HistoryExportMenuAction(*timeline_, window));
        commands_->addWindowAction(new FloatOnTopMenuToggle(*settings_, window));
        window->onShown = [this] { mainWindowShown(); };
        new FloatOnTopApplier(*settings_, window);
        halvoraThemedIfEnabled(window);
        return window;
    });
    windows_->registerScene(AppWindows::settingsID, [this]() -> QWidget* {
        auto* window = new SettingsWindow(*settingsContext_);
        halvoraThemedIfEnabled(window);
        return window;
    });
    windows_->registerScene(TrafficInspectorView::windowID, [] { return TrafficInspectorView::makeWindow(); });
    // The Network section's Traffic Inspector tab shows the same inspector.
    NetworkSectionView::setInspectorViewFactory([](QWidget* parent) -> QWidget* {
        return new TrafficInspectorView(TrafficInspectorStore::shared(), parent);
    });
    // The hosts the proxy resolves name the Network section's connections
    // from launch on, whichever window made the inspector's store.
    static const bool namesFollow = [] {
        TrafficInspectorStore::whenShared([](TrafficInspectorStore& store) {
            QObject::connect(&store, &TrafficInspectorStore::upstreamResolved, &NetworkConnectionsStore::shared(),
                             [](const QString& host, const QStringList& addresses) {
                                 std::vector<std::string> list;
                                 for (const auto& address : addresses) list.push_back(address.toStdString());
                                 NetworkConnectionsStore::shared().noteUpstreamResolved(host.toStdString(), list);
                             });
        });
        return true;
    }();
    (void)namesFollow;
    // The kit's About window: one per process, themed and sized by the kit.
    windows_->registerScene(AppWindows::aboutID, []() -> QWidget* {
        return HalvoraAboutWindow::show(QString::fromLatin1(appName), QString::fromLatin1(appDescriptor),
                                        QString::fromLatin1(AppWindows::aboutID));
    });
    connect(windows_.get(), &AppWindows::windowCreated, this, [this](const QString& id) {
        if (id == AppWindows::mainID) applyActivationPolicy();
    });
}

void ZentrolApp::applyActivationPolicy()
{
    if (QWidget* main = windows_->window(AppWindows::mainID))
        X11RunningApplications::setSkipTaskbar(main, delegate_->activationPolicy() ==
                                                         ZentrolAppDelegate::ActivationPolicy::accessory);
}

void ZentrolApp::mainWindowShown()
{
    if (settings_->boolValue(OnboardingWindowHost::defaultsKey)) return;
    // An installation used before gets no welcome; the answer was taken
    // before this launch wrote its first key.
    if (priorSettings_) {
        (void)settings_->setBool(OnboardingWindowHost::defaultsKey, true);
        return;
    }
    // After the main window has come to the front, so the welcome sits above it.
    QTimer::singleShot(0, this, [this] {
        OnboardingWindowHost::shared().show(*monitor_, *settings_, notifier_.get(), windows_->window(AppWindows::mainID));
    });
}

void ZentrolApp::notifyStoredDataNotice(const QString& subject, const QString& sentence)
{
    if (!launched_) return;  // the ones of the start are told once launching has finished
    const QWidget* main = windows_->window(AppWindows::mainID);
    if (main && main->isVisible()) return;
    // Settings it couldn't save or read are said in the settings window, where they were changed.
    const QWidget* settings = windows_->window(AppWindows::settingsID);
    const bool settingsNotSaved = subject == QLatin1String(StoredDataNotices::settingsNotSaved);
    const bool aboutSettings = settingsNotSaved || subject == QLatin1String(StoredDataNotices::settingsFile);
    if (aboutSettings && settings && settings->isVisible()) return;
    const bool notSaved = settingsNotSaved || subject == QLatin1String(TimelineModel::notSavedSubject);
    notifier_->postNotice(notSaved ? tr("Zentrol couldn’t save some of its data") : tr("Zentrol couldn’t read some of its data"),
                          sentence);
}

void ZentrolApp::launch(AppInstance& instance)
{
    instance.setActions(actions_.get());
    instance.onOpen = [this](const std::vector<std::string>& urls, bool activate) {
        if (!urls.empty()) delegate_->applicationOpen(urls);
        else if (activate) windows_->openWindow(AppWindows::mainID);
    };

    QApplication::setQuitOnLastWindowClosed(delegate_->applicationShouldTerminateAfterLastWindowClosed());
    delegate_->applicationWillFinishLaunching();
    delegate_->applicationDidFinishLaunching();
    windows_->openAtLaunch(AppWindows::mainID);
    if (!options_.urls.empty()) delegate_->applicationOpen(options_.urls);
    // After the login-item rule has closed the main window or left it open.
    QTimer::singleShot(0, this, [this] {
        launched_ = true;
        for (const auto& notice : StoredDataNotices::shared().posted())
            notifyStoredDataNotice(notice.subject, notice.sentence);
    });
}

}  // namespace zentrol
