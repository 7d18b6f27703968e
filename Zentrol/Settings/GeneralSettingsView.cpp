#include <QDesktopServices>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QPainter>
#include <QUrl>

#include "Zentrol/Live/ProcessMonitor.h"
#include "Zentrol/Common/Spinner.h"
#include "Zentrol/HelperClient/HelperManager.h"
#include "Zentrol/Live/CommandLineToolInstaller.h"
#include "Zentrol/Settings/SettingsPanes.h"
#include "core/common/SettingsKeys.h"
#include "core/health/EnergyGuardPolicy.h"
#include "core/process/SamplingInterval.h"
#include "core/status/MenuBarVisibilityState.h"
#include "halvora/HalvoraButton.h"
#include "halvora/HalvoraEnvironment.h"
#include "halvora/HalvoraSymbol.h"
#include "halvora/HalvoraLabel.h"
#include "halvora/HalvoraLinkButton.h"
#include "halvora/HalvoraToggle.h"
#include "halvora/HalvoraType.h"
#include "zentrol/platform/LoginItem.h"
#include "zentrol/platform/SettingsStore.h"

namespace zentrol {

namespace {

QString q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

void showChecked(HalvoraToggle* toggle, bool on)
{
    const QSignalBlocker blocker(toggle);
    toggle->setChecked(on);
}

// The helper's state as a symbol in its colour and a title.
class HelperStatusLabel : public QWidget {
public:
    explicit HelperStatusLabel(HelperManager& helper) : helper_(helper)
    {
        setFont(HalvoraType::font(HalvoraType::Style::body));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        return {QFontMetrics(font()).horizontalAdvance(QString::fromLatin1(HelperManager::title(helper_.state()))) + 22,
                22};
    }
    void refresh()
    {
        setAccessibleName(QStringLiteral("Helper status: ") + QString::fromLatin1(HelperManager::title(helper_.state())));
        updateGeometry();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const HalvoraEnvironment env = HalvoraEnvironment::of(this);
        const bool dark = env.isDark();
        QString symbol;
        QColor color;
        switch (helper_.state()) {
        case HelperManager::State::notInstalled:
            symbol = QStringLiteral("circle.dashed");
            color = HalvoraLabel::toneColor(HalvoraLabel::Tone::secondary, env);
            break;
        case HelperManager::State::needsApproval:
            symbol = QStringLiteral("exclamationmark.circle.fill");
            color = dark ? QColor(0xFF9F0A) : QColor(0xC93400);
            break;
        case HelperManager::State::enabled:
            symbol = QStringLiteral("checkmark.circle.fill");
            color = dark ? QColor(0x30D158) : QColor(0x248A3D);
            break;
        case HelperManager::State::unavailable:
            symbol = QStringLiteral("xmark.circle.fill");
            color = dark ? QColor(0xFF453A) : QColor(0xD70015);
            break;
        }
        HalvoraSymbol::paint(p, symbol, QRectF(0, height() / 2.0 - 8, 16, 16), 12, color);
        p.setPen(HalvoraLabel::toneColor(HalvoraLabel::Tone::secondary, env));
        p.setFont(font());
        p.drawText(QRectF(20, 0, width() - 20, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromLatin1(HelperManager::title(helper_.state())));
    }

private:
    HelperManager& helper_;
};

SettingsSection* enhancedAccessSection(HelperManager& helper)
{
    auto* section = new SettingsSection;
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 4, 0, 4);
    line->setSpacing(12);
    line->addWidget(settingsBodyText(QStringLiteral("Enhanced Access")));
    line->addStretch(1);
    auto* status = new HelperStatusLabel(helper);
    line->addWidget(status);
    auto* action = new HalvoraButton({});
    line->addWidget(action);
    // While an install or uninstall runs, a small progress ring stands in
    // the button's place, so a second press cannot happen.
    auto* progress = new Spinner({.side = 14, .lineWidth = 1.6, .sweep = 100,
                                  .track = HalvoraThemeColor::Token::textTertiary, .trackAlpha = 0.3});
    progress->setObjectName(QStringLiteral("enhancedAccessProgress"));
    progress->setAccessibleName(QStringLiteral("Working"));
    line->addWidget(progress);
    section->addRow(row);
    auto* error = settingsErrorText({});
    section->addRow(error)->setMinimumHeight(0);
    section->setFooter(QStringLiteral("Shows system processes and unlocks fan control."));
    QObject::connect(action, &QAbstractButton::clicked, section, [&helper] {
        switch (helper.state()) {
        // Approving is registering again for this copy of the app and this user.
        case HelperManager::State::notInstalled:
        case HelperManager::State::needsApproval: return helper.install();
        case HelperManager::State::enabled: return helper.uninstall();
        case HelperManager::State::unavailable: return;
        }
    });
    const auto sync = [&helper, status, action, progress, error] {
        status->refresh();
        switch (helper.state()) {
        case HelperManager::State::notInstalled: action->setText(QStringLiteral("Install\u2026")); break;
        case HelperManager::State::needsApproval: action->setText(QStringLiteral("Approve\u2026")); break;
        case HelperManager::State::enabled: action->setText(QStringLiteral("Uninstall")); break;
        case HelperManager::State::unavailable: break;
        }
        const bool working = helper.isWorking();
        action->setVisible(!working && helper.state() != HelperManager::State::unavailable);
        action->setEnabled(!working);
        progress->setVisible(working);
        action->updateGeometry();
        error->setText(helper.errorMessage() ? QString::fromStdString(*helper.errorMessage()) : QString());
        error->setVisible(helper.errorMessage().has_value());
    };
    QObject::connect(&helper, &HelperManager::changed, section, sync);
    sync();
    return section;
}

}  // namespace

GeneralSettingsView::GeneralSettingsView(SettingsContext& context, QWidget* parent)
    : SettingsForm(parent), context_(context)
{
    auto* sampling = addSection();
    interval_ = new SettingsPicker;
    for (SamplingInterval i : allSamplingIntervals) interval_->addChoice(q(title(i)), rawValue(i));
    connect(interval_, &SettingsPicker::chosen, this, [this](const QVariant& value) {
        if (auto interval = samplingIntervalFromRaw(value.toDouble())) context_.monitor.setInterval(*interval);
    });
    sampling->addRow(QStringLiteral("Update every"), interval_);
    sampling->setFooter(QStringLiteral("In the background Zentrol samples far less often."),
                        QStringLiteral("With no Zentrol window or dropdown open: system totals every 5 s, the process "
                                       "list once a minute (more often for short alert rules), and nothing at all when "
                                       "no menu bar item, history or alert needs data."));

    loginSection_ = addSection();
    loginToggle_ = new HalvoraToggle(QStringLiteral("Launch at login"));
    connect(loginToggle_, &QAbstractButton::clicked, this, [this](bool on) { setLaunchAtLogin(on); });
    loginSection_->addRow(loginToggle_);
    loginDamageLabel_ = settingsFootnote({});
    loginDamageLabel_->setObjectName(QStringLiteral("loginItemDamage"));
    loginDamageRow_ = new QWidget;
    auto* damageLine = new QVBoxLayout(loginDamageRow_);
    damageLine->setContentsMargins(0, 2, 0, 8);  // clear of the lines between the rows
    damageLine->addWidget(loginDamageLabel_);
    loginSection_->addRow(loginDamageRow_)->setMinimumHeight(0);
    loginErrorLabel_ = settingsErrorText({});
    loginSection_->addRow(loginErrorLabel_)->setMinimumHeight(0);
    approve_ = new HalvoraLinkButton(QStringLiteral("Approve in System Settings\u2026"), QUrl(),
                                     HalvoraType::font(HalvoraType::Style::body));
    loginSection_->addRow(approve_);
    dockToggle_ = new HalvoraToggle(QStringLiteral("Show Dock icon"));
    connect(dockToggle_, &QAbstractButton::clicked, this,
            [this](bool on) { (void)context_.settings.setBool(SettingsKeys::showDockIcon, on); });
    loginSection_->addRow(dockToggle_);

    auto* energy = addSection();
    energyToggle_ = new HalvoraToggle(QStringLiteral("Sample less on Low Power Mode"));
    connect(energyToggle_, &QAbstractButton::clicked, this,
            [this](bool on) { (void)context_.settings.setBool(EnergyGuardPolicy::settingsKey, on); });
    energy->addRow(energyToggle_);
    energy->setFooter(QStringLiteral("Also while your Mac is hot."),
                      QStringLiteral("Updates at most every 5 s with a window open and every 15 s in the background, "
                                     "and row sparklines pause."));

    if (context_.helper) addWidget(enhancedAccessSection(*context_.helper));

    toolSection_ = addSection();
    auto* toolRow = new QWidget;
    auto* toolLine = new QHBoxLayout(toolRow);
    toolLine->setContentsMargins(0, 4, 0, 4);
    toolLine->setSpacing(12);
    toolLine->addWidget(settingsBodyText(QStringLiteral("Command-Line Tool")));
    toolLine->addStretch(1);
    toolPath_ = new HalvoraLabel({}, HalvoraType::font(HalvoraType::Style::mono), HalvoraLabel::Tone::secondary);
    toolLine->addWidget(toolPath_);
    toolButton_ = new HalvoraButton(QStringLiteral("Install\u2026"));
    connect(toolButton_, &QAbstractButton::clicked, this, [this] {
        if (context_.installer.installedPath()) context_.installer.uninstall();
        else context_.installer.install();
    });
    toolLine->addWidget(toolButton_);
    toolSection_->addRow(toolRow);
    toolError_ = settingsErrorText({});
    toolSection_->addRow(toolError_)->setMinimumHeight(0);
    connect(&context_.installer, &CommandLineToolInstaller::changed, this, &GeneralSettingsView::sync);

    suspended_ = addSection();
    suspendedCount_ = settingsBodyText({});
    suspended_->addRow(QStringLiteral("Suspended by Zentrol"), suspendedCount_);
    auto* resume = new HalvoraButton(QStringLiteral("Resume All"));
    connect(resume, &QAbstractButton::clicked, this, &GeneralSettingsView::resumeAll);
    auto* resumeRow = new QWidget;
    auto* resumeLine = new QHBoxLayout(resumeRow);
    resumeLine->setContentsMargins(0, 4, 0, 4);
    resumeLine->addWidget(resume);
    resumeLine->addStretch(1);
    suspended_->addRow(resumeRow);
    // Failures of Resume All stay after the section has gone.
    resumeErrors_ = settingsErrorText({});
    addWidget(resumeErrors_);

    connect(&context_.monitor, &ProcessMonitor::intervalChanged, this, &GeneralSettingsView::sync);
    connect(&context_.monitor, &ProcessMonitor::suspendedPIDsChanged, this, &GeneralSettingsView::sync);
    settingsToken_ = context_.settings.addObserver([this](const std::string&) {
        QMetaObject::invokeMethod(this, [this] { refreshMenuBarVisibility(); sync(); }, Qt::QueuedConnection);
    });
    launchAtLogin_ = context_.loginItem.status() == LoginItem::Status::enabled;
    refreshMenuBarVisibility();
    sync();
}

GeneralSettingsView::~GeneralSettingsView() { context_.settings.removeObserver(settingsToken_); }

void GeneralSettingsView::showEvent(QShowEvent* event)
{
    SettingsForm::showEvent(event);
    refreshOnAppear();
    context_.installer.refresh();
    // The helper may have been installed or removed from outside meanwhile.
    if (context_.helper) context_.helper->refresh();
}

void GeneralSettingsView::setLaunchAtLogin(bool wanted)
{
    const bool enabled = context_.loginItem.status() == LoginItem::Status::enabled;
    Expected<void, std::string> result;
    if (wanted && !enabled) result = context_.loginItem.registerItem();
    else if (!wanted && enabled) result = context_.loginItem.unregisterItem();
    loginError_ = result ? std::nullopt : std::optional<std::string>(result.error());
    launchAtLogin_ = context_.loginItem.status() == LoginItem::Status::enabled;
    sync();
}

void GeneralSettingsView::refreshOnAppear()
{
    launchAtLogin_ = context_.loginItem.status() == LoginItem::Status::enabled;
    refreshMenuBarVisibility();
    sync();
}

void GeneralSettingsView::refreshMenuBarVisibility()
{
    SettingsStore& settings = context_.settings;
    const auto state = MenuBarVisibilityState::load([&](std::string_view key) { return settings.exactBool(key); },
                                                    [&](std::string_view key) { return settings.stringValue(key); });
    if (state.hasVisibleItem() != anyMenuBarItemVisible_) anyMenuBarItemVisible_ = state.hasVisibleItem();
}

void GeneralSettingsView::resumeAll()
{
    const auto failures = context_.monitor.resumeAllSuspended();
    if (failures.empty()) {
        resumeErrors_->setText({});
    } else {
        QStringList lines;
        for (const auto& failure : failures)
            lines << QStringLiteral("PID %1: %2").arg(failure.pid).arg(QString::fromStdString(failure.message));
        resumeErrors_->setText((failures.size() == 1 ? QStringLiteral("Couldn't resume 1 process. ")
                                                     : QStringLiteral("Couldn't resume %1 processes. ")
                                                           .arg(failures.size())) +
                               lines.join(QStringLiteral(" ")));
    }
    sync();
}

void GeneralSettingsView::sync()
{
    interval_->showValue(rawValue(context_.monitor.interval()));

    showChecked(loginToggle_, launchAtLogin_);
    const auto damage = context_.loginItem.damage();
    loginDamageLabel_->setText(damage ? QString::fromStdString(*damage) : QString());
    loginDamageRow_->setVisible(damage.has_value());
    loginErrorLabel_->setText(loginError_ ? QString::fromStdString(*loginError_) : QString());
    loginErrorLabel_->setVisible(loginError_.has_value());
    // An XDG autostart entry needs no approval.
    approve_->setVisible(false);
    const bool dockPreference = context_.settings.exactBool(SettingsKeys::showDockIcon).value_or(true);
    showChecked(dockToggle_, dockPreference || !anyMenuBarItemVisible_);
    dockToggle_->setEnabled(anyMenuBarItemVisible_);
    dockToggle_->setToolTip(anyMenuBarItemVisible_
                                ? QStringLiteral("Without a Dock icon, Zentrol lives in the menu bar.")
                                : QStringLiteral("Zentrol keeps its Dock icon while no menu bar item is shown."));
    loginSection_->setFooter(launchAtLogin_ ? QStringLiteral("At login, Zentrol starts in the menu bar.") : QString());

    showChecked(energyToggle_, context_.settings.exactBool(EnergyGuardPolicy::settingsKey).value_or(true));

    const auto& installer = context_.installer;
    toolPath_->setText(QString::fromStdString(installer.displayPath()));
    toolPath_->setToolTip(installer.installedPath() ? QString::fromStdString(*installer.installedPath()) : QString());
    toolPath_->setVisible(installer.installedPath().has_value());
    toolButton_->setText(installer.installedPath() ? QStringLiteral("Uninstall") : QStringLiteral("Install\u2026"));
    toolButton_->setEnabled(!installer.isWorking());
    toolButton_->updateGeometry();
    toolError_->setText(installer.errorMessage() ? QString::fromStdString(*installer.errorMessage()) : QString());
    toolError_->setVisible(installer.errorMessage().has_value());
    toolSection_->setFooter(installer.isInstalledInUserFolder()
                                ? QStringLiteral("~/.local/bin must be on your shell's PATH. Run zentrol --help.")
                                : QStringLiteral("zentrol status, top, port 3000, check\u2026 Run zentrol --help."));

    const auto pids = context_.monitor.suspendedPIDs();
    suspended_->setVisible(!pids.empty());
    suspendedCount_->setText(QString::number(pids.size()));
    resumeErrors_->setVisible(!resumeErrors_->text().isEmpty());
}

}  // namespace zentrol
