#include "Zentrol/App/ZentrolAppDelegate.h"

#include <QApplication>
#include <QWidget>

#include <set>

#include "Zentrol/Live/AppWindows.h"
#include "Zentrol/Live/GlobalShortcuts.h"
#include "Zentrol/Live/SharedModels.h"
#include "Zentrol/Live/ZentrolNavigation.h"
#include "Zentrol/App/ZentrolRouter.h"
#include "core/common/SettingsKeys.h"
#include "core/status/MenuBarVisibilityState.h"
#include "halvora/HalvoraThemeStore.h"
#include "zentrol/platform/SettingsStore.h"

namespace zentrol {

std::function<void(std::optional<int32_t>)>& AppHooks::revealProcess()
{
    static std::function<void(std::optional<int32_t>)> hook;
    return hook;
}

ZentrolAppDelegate::ZentrolAppDelegate(Dependencies dependencies, QObject* parent)
    : QObject(parent), deps_(std::move(dependencies))
{
}

ZentrolAppDelegate::~ZentrolAppDelegate()
{
    AppHooks::revealProcess() = nullptr;
    delete menuBar_.data();
}

void ZentrolAppDelegate::migrateMenuBarSettings(SettingsStore& settings)
{
    if (settings.object(MenuBarDefaults::layoutVersionKey)) return;
    const auto keys = settings.storedKeys();
    const std::set<std::string> stored(keys.begin(), keys.end());
    const bool existing = MenuBarDefaults::isExistingInstall(stored);
    for (const auto& [key, visible] : MenuBarDefaults::legacyVisibilityDefaults(existing, stored))
        (void)settings.setBool(key, visible);
    (void)settings.setInteger(MenuBarDefaults::layoutVersionKey, MenuBarDefaults::currentLayoutVersion);
}

ZentrolAppDelegate::ActivationPolicy ZentrolAppDelegate::activationPolicy(const SettingsStore& settings)
{
    const auto state = MenuBarVisibilityState::load(
        [&](std::string_view key) { return settings.exactBool(key); },
        [](std::string_view) -> std::optional<std::string> { return std::nullopt; });
    const bool preference = settings.exactBool(DockIconPolicy::showDockIconKey).value_or(true);
    return DockIconPolicy::showsDockIcon(preference, state.hasVisibleItem()) ? ActivationPolicy::regular
                                                                              : ActivationPolicy::accessory;
}

void ZentrolAppDelegate::applicationWillFinishLaunching()
{
    migrateMenuBarSettings(deps_.settings);
    const ActivationPolicy policy = activationPolicy(deps_.settings);
    if (policy == policy_) return;
    policy_ = policy;
    emit activationPolicyChanged();
}

void ZentrolAppDelegate::setActivationPolicy(ActivationPolicy policy)
{
    if (policy == policy_) return;
    policy_ = policy;
    emit activationPolicyChanged();
}

bool ZentrolAppDelegate::isLoginLaunch(bool loginArgument, LoginItem::Status status, std::optional<double> uptimeSeconds)
{
    if (loginArgument) return true;
    return status == LoginItem::Status::enabled && uptimeSeconds && *uptimeSeconds < loginUptimeSeconds;
}

bool ZentrolAppDelegate::isLoginLaunch() const
{
    return isLoginLaunch(deps_.launchedWithLoginArgument, deps_.loginItem.status(),
                         deps_.uptime ? deps_.uptime() : std::nullopt);
}

void ZentrolAppDelegate::applicationDidFinishLaunching()
{
    if (deps_.theme) deps_.theme->apply();
    const auto& models = SharedModels::current();
    if (!models) return;

    if (isLoginLaunch()) {
        deps_.windows.setLaunchSuppression(true);
        if (QWidget* main = deps_.windows.findWindow(AppWindows::mainID); main && main->isVisible()) {
            deps_.windows.setLaunchSuppression(false);
            main->close();
        }
    }

    delete menuBar_.data();
    menuBar_ = makeMenuBar ? makeMenuBar(*models, this) : nullptr;

    if (!shortcutsRegistered_) {
        shortcutsRegistered_ = true;
        QPointer<ZentrolAppDelegate> self(this);
        deps_.shortcuts.onKeyUp(GlobalShortcuts::toggleWindow, [self] {
            if (self) self->toggleMainWindow();
        });
        deps_.shortcuts.onKeyUp(GlobalShortcuts::palette, [self] {
            if (self && self->togglePalette) self->togglePalette();
        });
        deps_.shortcuts.onKeyUp(GlobalShortcuts::dropdown, [self] {
            if (!self) return;
            if (self->menuBar_ && self->menuBar_->toggleDropdown()) return;
            self->deps_.windows.openWindow(AppWindows::mainID);
        });
    }

    QPointer<ZentrolAppDelegate> self(this);
    AppHooks::revealProcess() = [self](std::optional<int32_t> pid) {
        if (self) self->revealProcess(pid);
    };
}

void ZentrolAppDelegate::applicationOpen(const std::vector<std::string>& urls) { deps_.router.open(urls); }

void ZentrolAppDelegate::revealProcess(std::optional<int32_t> pid)
{
    const auto& models = SharedModels::current();
    if (!models) return;
    models->navigation->setSection(ZentrolSection::processes);
    models->navigation->setSelection(pid);
    models->navigation->setShowInspector(true);
    deps_.windows.openWindow(AppWindows::mainID);
}

void ZentrolAppDelegate::toggleMainWindow()
{
    QWidget* main = deps_.windows.findWindow(AppWindows::mainID);
    if (main && main->isVisible() && !main->isMinimized() && main->isActiveWindow()) {
        // Hiding the application: every window of it goes out of sight.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible() && window->isWindow()) window->hide();
        return;
    }
    deps_.windows.openWindow(AppWindows::mainID);
}

}  // namespace zentrol
