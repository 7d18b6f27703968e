#include "Zentrol/MenuBar/MenuBarController.h"

#include <QCoreApplication>
#include <QPainter>
#include <QThread>
#include <QTimer>

#include "Zentrol/Common/OffThread.h"
#include "Zentrol/Common/QtText.h"
#include "Zentrol/Live/ProcessMonitor.h"
#include "halvora/HalvoraEnvironment.h"
#include "halvora/HalvoraThemed.h"
#include "Zentrol/MenuBar/MenuBarPanels.h"
#include "Zentrol/MenuBar/MenuBarPopover.h"
#include "Zentrol/MenuBar/MenuBarReadings.h"
#include "core/common/SettingsKeys.h"
#include "core/status/MenuBarGeometry.h"
#include "core/system/ZentrolFormat.h"
#include "services/SamplerDemandBoard.h"
#include "zentrol/desktop/SystemTrayColors.h"
#include "zentrol/platform/SettingsStore.h"

namespace zentrol {

namespace {

constexpr std::string_view paletteKey = "zentrol.appearance.palette";


// "42%", or "—" without a reading.
QString menuBarControllerPercentText(std::optional<int> percent)
{
    return percent ? QString::number(*percent) + "%" : qtText(ZentrolFormat::placeholder);
}

QString statusPhrase(StatusLevel level)
{
    switch (level) {
    case StatusLevel::normal: return QObject::tr("all normal");
    case StatusLevel::elevated: return QObject::tr("something needs a look");
    case StatusLevel::critical: return QObject::tr("under heavy load");
    }
    return QObject::tr("all normal");
}

// The badge over the dashboard item: a ring while something needs a look,
// a filled dot under heavy load, nothing while all is normal. 7 × 7 points.
void drawBadge(QPainter& p, const QRectF& rect, StatusLevel level, MenuBarPalette palette, const StatusBarHost& host)
{
    if (level == StatusLevel::normal) return;
    const auto own = MenuBarGlyph::levelColor(level, palette);
    const QColor color = own ? host.levelTint(*own) : host.templateTint();
    const QRectF shape = rect.adjusted(0.75, 0.75, -0.75, -0.75);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    if (level == StatusLevel::critical) {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
    } else {
        p.setPen(QPen(color, 1.5));
        p.setBrush(Qt::NoBrush);
    }
    p.drawEllipse(shape);
    p.restore();
}

}  // namespace

MenuBarController::MenuBarController(Dependencies dependencies, QObject* parent)
    : MenuBarController(std::move(dependencies), parent, nullptr)
{
}

MenuBarController::MenuBarController(Dependencies dependencies, QObject* parent, std::unique_ptr<StatusBarHost> host)
    : MenuBarControl(parent), ownedHost_(std::move(host)), deps_(std::move(dependencies)),
      coreDemandToken_(UUID::random())
{
    increaseContrast_ = increaseContrast();
    settleStoredLayout();
    QPointer<MenuBarController> self(this);
    settingsObserver_ = deps_.settings.addObserver([self](const std::string&) {
        // The store is shared: a write on another thread (the certificate's
        // name) is told from there, so the rebuild is asked on this one.
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            return onGuiThread(self, [self] { self->scheduleRebuild(); });
        if (self) self->scheduleRebuild();
    });
    rebuild(true);
    connect(&deps_.monitor, &ProcessMonitor::tickApplied, this, &MenuBarController::scheduleRedraw);
    connect(&deps_.monitor, &ProcessMonitor::thermalChanged, this, &MenuBarController::scheduleRedraw);
    // The app takes the monitor down before the delegate that owns this controller.
    connect(&deps_.monitor, &QObject::destroyed, this, [this] { delete popover_.data(); });
}

MenuBarController::~MenuBarController()
{
    deps_.settings.removeObserver(settingsObserver_);
    if (popover_) popover_->disconnect(this);
    delete popover_.data();
}

MenuBarController* MenuBarController::makeForApp(ProcessMonitor& monitor, TimelineModel& timeline,
                                                 ZentrolNavigation& navigation, SettingsStore& settings,
                                                 AppWindows& windows,
                                                 std::function<void(bool accessory)> setAccessoryPolicy, QObject* parent,
                                                 std::function<std::optional<Date>()> lastAlertDate,
                                                 BluetoothBatteryStore* bluetooth)
{
    auto host = std::make_unique<TrayStatusBarHost>();
    StatusBarHost& hostRef = *host;
    auto* controller = new MenuBarController(
        Dependencies{monitor, timeline, navigation, settings, hostRef, SamplerDemandBoard::shared(),
                     SystemClock::shared(), &windows, std::move(lastAlertDate),
                     std::move(setAccessoryPolicy),
                     [] { return HalvoraEnvironment::process().increasedContrast; }, bluetooth},
        parent, std::move(host));
    if (auto* notifier = qobject_cast<HalvoraEnvironmentNotifier*>(HalvoraEnvironment::notifier()))
        connect(notifier, &HalvoraEnvironmentNotifier::changed, controller, &MenuBarController::environmentChanged);
    // The panel's colours: the tray's, or the desktop's scheme (an environment change).
    connect(&SystemTrayColors::shared(), &SystemTrayColors::changed, controller, &MenuBarController::environmentChanged);
    return controller;
}

void MenuBarController::environmentChanged()
{
    contrastChanged();
    // The panel's text colour may have changed with the scheme.
    renderedKeys_.clear();
    renderedDashboard_.reset();
    redrawAll();
}

bool MenuBarController::increaseContrast() const { return deps_.increaseContrast ? deps_.increaseContrast() : false; }

void MenuBarController::settleStoredLayout()
{
    const auto settled = MenuBarLayoutChoice::settledLayout(
        [this](std::string_view key) { return deps_.settings.exactBool(key); },
        [this](std::string_view key) { return deps_.settings.stringValue(key); });
    if (settled) (void)deps_.settings.setString(SettingsKeys::menuBarLayout, *settled);
}

void MenuBarController::scheduleRebuild()
{
    if (rebuildQueued_) return;
    rebuildQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        rebuildQueued_ = false;
        rebuild(false);
    });
}

void MenuBarController::scheduleRedraw()
{
    if (redrawQueued_) return;
    redrawQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        redrawQueued_ = false;
        redrawAll();
    });
}

void MenuBarController::rebuild(bool force)
{
    const SettingsStore& s = deps_.settings;
    const auto boolLookup = [&s](std::string_view key) { return s.exactBool(key); };
    const auto stringLookup = [&s](std::string_view key) { return s.stringValue(key); };
    const MenuBarVisibilityState visibility = MenuBarVisibilityState::load(boolLookup, stringLookup);
    std::map<MenuBarMetric, MenuBarItemStyle> styles;
    for (MenuBarMetric m : EnumCases<MenuBarMetric>::all) {
        const auto stored = s.stringValue(styleKey(m));
        styles[m] = (stored ? fromRawValue<MenuBarItemStyle>(*stored) : std::nullopt).value_or(MenuBarItemStyle::both);
    }
    MenuBarPalette palette = MenuBarPalette::standard;
    if (const auto stored = s.stringValue(paletteKey))
        palette = fromRawValue<MenuBarPalette>(*stored).value_or(MenuBarPalette::standard);
    const bool dock = s.exactBool(SettingsKeys::showDockIcon).value_or(true);
    const MenuBarDrawOptions options = MenuBarDrawOptions::fromSettings(stringLookup, boolLookup);

    if (!force && loaded_ && visibility == visibility_ && styles == styles_ && palette == palette_ &&
        dock == dockPreference_ && options == drawOptions_)
        return;
    const bool reset = force || !loaded_ || styles != styles_ || palette != palette_ || options != drawOptions_ ||
                       visibility.layout != visibility_.layout;
    visibility_ = visibility;
    styles_ = std::move(styles);
    palette_ = palette;
    dockPreference_ = dock;
    drawOptions_ = options;
    loaded_ = true;

    const bool perCore = visibility_.isVisible(MenuBarItemID::metric(MenuBarMetric::cpu)) &&
                         validated(styles_[MenuBarMetric::cpu], MenuBarMetric::cpu) == MenuBarItemStyle::perCore;
    deps_.demands.set(perCore ? std::optional(SamplerDemand::cpuDetail()) : std::nullopt, coreDemandToken_);

    if (reset) {
        renderedKeys_.clear();
        renderedDashboard_.reset();
    }
    synchroniseItems();
    const bool anyVisible = visibility_.hasVisibleItem();
    deps_.monitor.setMenuBarDemand(visibility_.shownMetrics(), visibility_.isVisible(MenuBarItemID::dashboard()),
                                   anyVisible);
    applyDockIconPolicy(anyVisible);
    redrawAll();
}

void MenuBarController::synchroniseItems()
{
    for (const MenuBarItemID& item : MenuBarItemID::all()) {
        const bool visible = visibility_.isVisible(item);
        auto it = items_.find(item);
        if (visible && it == items_.end()) {
            createItem(item);
            continue;
        }
        if (it == items_.end()) continue;
        if (it->second->isVisible() != visible) it->second->setVisible(visible);
        if (!visible && popoverItem_ == item) closePopover();
    }
}

void MenuBarController::createItem(const MenuBarItemID& item)
{
    auto status = deps_.host.createItem(item.statusItemAutosaveName());
    const std::string id = item.id();
    QPointer<MenuBarController> self(this);
    status->onClick = [self, id] {
        if (self) self->itemClicked(id);
    };
    status->setVisible(true);
    items_[item] = std::move(status);
}

void MenuBarController::redrawAll()
{
    updateDashboardItem();
    for (MenuBarMetric m : EnumCases<MenuBarMetric>::all)
        if (visibility_.isVisible(MenuBarItemID::metric(m))) updateMetricItem(m);
}

void MenuBarController::updateMetricItem(MenuBarMetric metric)
{
    const auto it = items_.find(MenuBarItemID::metric(metric));
    if (it == items_.end()) return;
    const auto style = styles_.contains(metric) ? styles_[metric] : MenuBarItemStyle::both;
    const MenuBarReading reading = MenuBarMonitorReadings::reading(metric, deps_.monitor);
    std::string key = menuBarRenderKey(style, palette_, metric, drawOptions_, reading);
    auto& stored = renderedKeys_[it->first];
    if (stored == key) return;
    stored = std::move(key);
    it->second->setImage(MenuBarGlyph::image(metric, reading, style, palette_, drawOptions_, 2,
                                             MenuBarMonitorReadings::chartCapacity(deps_.monitor)));
    it->second->setToolTip(tr(title(metric).data()) + " " + QString::fromStdString(reading.text) + ", " +
                           tr(label(reading.level).data()));
    ++drawCount_;
}

std::optional<StatusLevel> MenuBarController::badgeLevel() const
{
    if (!renderedDashboard_) return std::nullopt;
    return renderedDashboard_->badge;
}

void MenuBarController::updateDashboardItem()
{
    const auto it = items_.find(MenuBarItemID::dashboard());
    if (it == items_.end() || !visibility_.isVisible(MenuBarItemID::dashboard())) return;
    const ProcessMonitor& m = deps_.monitor;
    const StatusLevel badge = DashboardBadge::level(MenuBarMonitorReadings::levels(m),
                                                    deps_.lastAlertDate ? deps_.lastAlertDate() : std::nullopt,
                                                    deps_.clock.now());
    std::optional<int> cpu, memory;
    if (visibility_.layout == MenuBarLayoutMode::compact) {
        if (m.systemCPU()) cpu = MenuBarCompact::percent(m.systemCPU()->total());
        if (m.memory()) memory = MenuBarCompact::percent(m.memory()->usedFraction());
    }
    const DashboardItemState state(badge, m.thermal(), visibility_.layout, cpu, memory);
    if (renderedDashboard_ == state) return;
    renderedDashboard_ = state;

    const bool compact = state.layout == MenuBarLayoutMode::compact;
    const MenuBarImage drawn = compact ? MenuBarGlyph::compactImage(cpu, memory, state.thermal, drawOptions_,
                                                                    increaseContrast_, 2)
                                       : MenuBarGlyph::iconImage(state.thermal, 2);
    // The badge is drawn into the image: tray icons carry no overlay.
    MenuBarImage withBadge = drawn;
    withBadge.isTemplate = false;
    withBadge.image = drawn.tinted(deps_.host.templateTint());
    {
        QPainter p(&withBadge.image);
        const double centreX = compact ? 14.5 : drawn.size.width() - 2 - 3.5;
        drawBadge(p, QRectF(centreX - 3.5, 3, 7, 7), badge, palette_, deps_.host);
    }
    it->second->setImage(withBadge);

    const QString phrase = statusPhrase(badge);
    it->second->setToolTip(compact ? tr("Zentrol, CPU ") + menuBarControllerPercentText(cpu) + tr(", memory ") + menuBarControllerPercentText(memory) +
                                         ", " + phrase
                                   : tr("Zentrol, ") + phrase);
    ++drawCount_;
}

void MenuBarController::alertPosted() { updateDashboardItem(); }

void MenuBarController::contrastChanged()
{
    const bool now = increaseContrast();
    if (now == increaseContrast_) return;
    increaseContrast_ = now;
    renderedDashboard_.reset();
    updateDashboardItem();
}

void MenuBarController::itemClicked(const std::string& identifier)
{
    std::optional<MenuBarItemID> item;
    for (const MenuBarItemID& candidate : MenuBarItemID::all())
        if (candidate.id() == identifier) item = candidate;
    if (!item) return;
    if (popover_ && popover_->isVisible()) {
        const auto shown = popoverItem_;
        closePopover();
        if (shown == item) return;
        openPopover(*item);
        return;
    }
    if (lastClosed_ && lastClosed_->first == *item && deps_.clock.now() - lastClosed_->second < reopenGuardSeconds)
        return;
    openPopover(*item);
}

bool MenuBarController::toggleDropdown()
{
    if (popover_ && popover_->isVisible()) {
        closePopover();
        return true;
    }
    for (const MenuBarItemID& item : MenuBarItemID::all()) {
        if (!visibility_.isVisible(item)) continue;
        if (!items_.contains(item)) return false;
        openPopover(item);
        return true;
    }
    return false;
}

void MenuBarController::openPopover(const MenuBarItemID& item)
{
    if (!popover_) {
        popover_ = new MenuBarPopover;
        // In the theme, appearance and status colours of the main window,
        // following them while open.
        halvoraThemedIfEnabled(popover_);
        connect(popover_, &MenuBarPopover::closed, this, &MenuBarController::popoverClosed);
    }
    MenuBarPanelContext context{deps_.monitor, deps_.timeline, deps_.navigation, deps_.windows, deps_.clock,
                                deps_.lastAlertDate};
    context.bluetooth = deps_.bluetooth;
    context.settings = &deps_.settings;
    QPointer<MenuBarPopover> popover = popover_;
    context.close = [popover] {
        if (popover) popover->hide();
    };
    QWidget* content = item.isDashboard() ? makeDashboardPanel(context) : makeMetricPanel(*item.menuBarMetric(), context);
    popover_->setContent(content);
    popoverItem_ = item;
    const auto it = items_.find(item);
    popover_->showAt(it != items_.end() ? it->second->geometry() : QRect());
}

void MenuBarController::closePopover()
{
    if (popover_ && popover_->isVisible()) popover_->hide();
}

void MenuBarController::popoverClosed()
{
    if (popoverItem_) lastClosed_ = std::make_pair(*popoverItem_, deps_.clock.now());
    popoverItem_.reset();
    if (popover_) popover_->setContent(nullptr);
}

void MenuBarController::applyDockIconPolicy(bool anyItemVisible)
{
    const bool preference = deps_.settings.exactBool(SettingsKeys::showDockIcon).value_or(true);
    const bool accessory = !DockIconPolicy::showsDockIcon(preference, anyItemVisible);
    if (accessory_ == accessory) return;
    accessory_ = accessory;
    if (deps_.setAccessoryPolicy) deps_.setAccessoryPolicy(accessory);
}

}  // namespace zentrol
