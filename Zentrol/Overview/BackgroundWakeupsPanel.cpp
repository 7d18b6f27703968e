#include "Zentrol/Overview/BackgroundWakeupsPanel.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QThreadPool>
#include <QVBoxLayout>

#include <unistd.h>

#include <cmath>

#include "Zentrol/Common/OffThread.h"
#include "Zentrol/Live/ProcessMonitor.h"
#include "Zentrol/Live/ZentrolNavigation.h"
#include "Zentrol/Views/DesktopActions.h"
#include "Zentrol/Overview/OverviewContext.h"
#include "Zentrol/Overview/OverviewSymbols.h"
#include "core/alerts/UsageRanking.h"
#include "core/common/Numeric.h"
#include "core/process/LaunchItemMatcher.h"
#include "platform/linux/LinuxProcessIntrospection.h"

namespace zentrol {
namespace {

std::optional<double> wakeupKey(const ProcessRow& row)
{
    if (!row.ioRates) return std::nullopt;
    const double rate = row.ioRates->wakeupsPerSec();
    return rate >= BackgroundWakeupsPanel::minimumRate ? std::optional<double>(rate) : std::nullopt;
}

// One process: name and launch-item label (opens it in Processes), its
// rate, and the launch agent's reveal button.
class WakeupRow : public QWidget {
public:
    WakeupRow(OverviewContext& context, const ProcessRow& row, std::optional<LaunchItem> item, QWidget* parent)
        : QWidget(parent), context_(context), row_(row), item_(std::move(item))
    {
        setMinimumHeight(item_ ? 32 : 24);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(QString::fromStdString(row.sample.name));
        if (item_) {
            auto* reveal = new HudButton("doc.text.magnifyingglass", QString(), this);
            reveal->setToolTip("Show its launch agent in the file manager");
            reveal->setObjectName("reveal");
            connect(reveal, &HudButton::clicked, this, [path = item_->plistPath] { revealInFileManager(path); });
            reveal_ = reveal;
        }
    }
    QSize sizeHint() const override { return QSize(300, item_ ? 32 : 24); }
    const std::optional<LaunchItem>& item() const { return item_; }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        if (reveal_) reveal_->setGeometry(width() - 24, (height() - 22) / 2, 24, 22);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const HudTheme theme = HudTheme::of(this);
        const qreal right = width() - (reveal_ ? 32 : 0);
        const QFont rateFont = hudNumberFont(HalvoraType::Style::callout, HalvoraFontWeight::medium);
        const QString rate = BackgroundWakeupsPanel::rateText(row_);
        const qreal rateWidth = QFontMetricsF(rateFont).horizontalAdvance(rate) + 1;
        paintElided(painter, QRectF(right - rateWidth, 0, rateWidth, height()), rate, rateFont, theme.text,
                    Qt::AlignRight | Qt::AlignVCenter);
        const qreal textWidth = std::max<qreal>(0, right - rateWidth - 8);
        const QFont name = hudFont(HalvoraType::Style::callout);
        if (item_) {
            const qreal line = QFontMetricsF(name).height();
            const qreal top = (height() - line - 15) / 2;
            paintElided(painter, QRectF(0, top, textWidth, line), QString::fromStdString(row_.sample.name), name, theme.text);
            paintElided(painter, QRectF(0, top + line, textWidth, 15), QString::fromStdString(item_->label),
                        hudFont(HalvoraType::Style::monoSmall), theme.textTertiary);
        } else {
            paintElided(painter, QRectF(0, 0, textWidth, height()), QString::fromStdString(row_.sample.name), name,
                        theme.text);
        }
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
        if (QRectF(0, 0, width() * 0.5, height()).contains(event->position()) || !reveal_) {
            auto& nav = context_.navigation;
            nav.setSection(ZentrolSection::processes);
            nav.setSelection(row_.sample.pid, row_.sample.startTime);
            nav.setShowInspector(true);
        }
    }
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::ToolTip) {
            setToolTip("Wake-ups per second: each one pulls the CPU out of its low-power idle state.");
        }
        return QWidget::event(e);
    }

private:
    OverviewContext& context_;
    ProcessRow row_;
    std::optional<LaunchItem> item_;
    QWidget* reveal_ = nullptr;
};

}  // namespace

BackgroundWakeupsPanel::BackgroundWakeupsPanel(OverviewContext& context, int count, std::vector<LaunchItem> items,
                                               QWidget* parent)
    : HudCard(parent), context_(context), count_(count), items_(std::move(items))
{
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(contentsMargins());
    layout_->setSpacing(6);
    layout_->addWidget(hudLabel("Background wake-ups", this));
    empty_ = new HudText("No background process is waking the CPU often. Good for battery life.",
                         hudFont(HalvoraType::Style::callout), HudTheme::Role::textSecondary, this);
    empty_->setWraps(true);
    layout_->addWidget(empty_);
    rowsLayout_ = new QVBoxLayout;
    rowsLayout_->setSpacing(0);
    layout_->addLayout(rowsLayout_);
    auto* footer = new QHBoxLayout;
    auto* note = new HudText("Frequent wake-ups keep the CPU from resting and drain the battery even at 0% CPU.",
                             hudFont(HalvoraType::Style::footnote), HudTheme::Role::textTertiary, this);
    note->setWraps(true);
    footer->addWidget(note, 1);
    auto* loginItems = new HudButton(QString(), "Login Items\u2026", this);
    loginItems->setBordered(true);
    loginItems->setObjectName("loginItems");
    connect(loginItems, &HudButton::clicked, this, [] { openURLString(loginItemsSettingsAddress); });
    footer->addWidget(loginItems, 0, Qt::AlignVCenter);
    layout_->addLayout(footer);
    refresh();
}

std::vector<ProcessRow> BackgroundWakeupsPanel::ranked(const std::vector<ProcessRow>& rows,
                                                       const std::map<int32_t, RunningApplication>& apps, int count)
{
    std::vector<ProcessRow> candidates;
    for (const auto& row : rows) {
        if (row.sample.pid < 1) continue;
        const auto app = apps.find(row.sample.pid);
        if (app != apps.end() && app->second.activationPolicy == RunningApplication::ActivationPolicy::regular) continue;
        candidates.push_back(row);
    }
    return UsageRanking::top(candidates, count > 0 ? static_cast<size_t>(count) : 0, wakeupKey);
}

QString BackgroundWakeupsPanel::rateText(const ProcessRow& row)
{
    const double rate = row.ioRates ? row.ioRates->wakeupsPerSec() : 0;
    return QString::number(Numeric::saturatingInt64(Numeric::nearest(rate))) + "/s";
}

bool BackgroundWakeupsPanel::showsEmptyText() const { return !empty_->isHidden(); }

void BackgroundWakeupsPanel::setItems(std::vector<LaunchItem> items)
{
    items_ = std::move(items);
    refresh();
}

void BackgroundWakeupsPanel::refresh()
{
    const auto& monitor = context_.monitor;
    const auto rows = ranked(monitor.rows(), monitor.runningApps(), count_);
    empty_->setVisible(rows.empty());
    // Rebuilt only when what they show changes.
    bool same = rows.size() == shown_.size();
    for (size_t i = 0; same && i < rows.size(); ++i)
        same = rows[i].sample.pid == shown_[i].sample.pid && rateText(rows[i]) == rateText(shown_[i]);
    if (same && !rows_.empty() == !rows.empty() && rows_.size() == rows.size()) return;
    shown_ = rows;
    for (auto* row : rows_) row->deleteLater();
    rows_.clear();
    for (const auto& row : rows) {
        auto item = LaunchItemMatcher::item(row.sample.path, std::nullopt, items_);
        auto* widget = new WakeupRow(context_, row, std::move(item), this);
        rowsLayout_->addWidget(widget);
        rows_.push_back(widget);
    }
}

void BackgroundWakeupsPanel::showEvent(QShowEvent* event)
{
    HudCard::showEvent(event);
    loadItems();
}

void BackgroundWakeupsPanel::loadItems()
{
    // Loading reads property lists and runs tools: off the GUI thread, once per showing.
    QPointer<BackgroundWakeupsPanel> self(this);
    const auto uid = static_cast<uint32_t>(::getuid());
    QThreadPool::globalInstance()->start([self, uid] {
        auto items = LinuxProcessIntrospection::shared().loadLaunchItems(
            {LaunchItemDomain::userAgents, LaunchItemDomain::globalAgents, LaunchItemDomain::globalDaemons}, uid);
        onGuiThread(self, [self, items = std::move(items)]() mutable { self->setItems(std::move(items)); });
    });
}

// --- LowPowerModeRow -----------------------------------------------------------------

LowPowerModeRow::LowPowerModeRow(bool enabled, QWidget* parent) : HudCard(parent), enabled_(enabled)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* button = new HudButton(QString(), "Battery Settings\u2026", this);
    button->setBordered(true);
    button->setObjectName("batterySettings");
    connect(button, &HudButton::clicked, this, [] { openURLString(batterySettingsAddress); });
    button_ = button;
    // Follows the power saver while the row exists.
    auto bus = QDBusConnection::systemBus();
    if (bus.isConnected())
        bus.connect("net.hadess.PowerProfiles", "/net/hadess/PowerProfiles", "org.freedesktop.DBus.Properties",
                    "PropertiesChanged", this, SLOT(powerProfilesChanged()));
}

bool LowPowerModeRow::systemLowPowerMode()
{
    auto bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) return false;
    QDBusInterface properties("net.hadess.PowerProfiles", "/net/hadess/PowerProfiles", "org.freedesktop.DBus.Properties",
                              bus);
    if (!properties.isValid()) return false;
    const QDBusMessage reply = properties.call("Get", "net.hadess.PowerProfiles", "ActiveProfile");
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
    return reply.arguments().first().value<QDBusVariant>().variant().toString() == "power-saver";
}

void LowPowerModeRow::powerProfilesChanged() { setLowPowerEnabled(systemLowPowerMode()); }

void LowPowerModeRow::setLowPowerEnabled(bool enabled)
{
    if (enabled == enabled_) return;
    enabled_ = enabled;
    update();
}

QString LowPowerModeRow::title() const { return enabled_ ? "Low Power Mode is on" : "Low Power Mode is off"; }

QString LowPowerModeRow::subtitle() const
{
    return enabled_ ? "macOS is saving energy: slightly slower, longer battery life."
                    : "Turn it on to stretch the battery when you don't need full speed.";
}

QSize LowPowerModeRow::sizeHint() const { return QSize(400, 24 + 34); }

void LowPowerModeRow::resizeEvent(QResizeEvent*)
{
    const QSize b = button_->sizeHint();
    button_->setGeometry(width() - 12 - b.width(), (height() - b.height()) / 2, b.width(), b.height());
}

void LowPowerModeRow::paintEvent(QPaintEvent* event)
{
    HudCard::paintEvent(event);
    QPainter painter(this);
    const HudTheme theme = HudTheme::of(this);
    const QColor mark = enabled_ ? theme.levelColor(StatusLevel::elevated) : theme.textSecondary;
    paintOverviewSymbol(painter, enabled_ ? "bolt.badge.checkmark" : "bolt", QRectF(12, (height() - 18) / 2.0, 18, 18),
                        14, mark);
    const qreal left = 12 + 18 + 8;
    const qreal right = width() - 12 - button_->sizeHint().width() - 8;
    const QFont first = hudFont(HalvoraType::Style::callout, HalvoraFontWeight::medium);
    const QFont second = hudFont(HalvoraType::Style::subheadline);
    const qreal h1 = QFontMetricsF(first).height();
    const qreal h2 = QFontMetricsF(second).height();
    const qreal top = (height() - h1 - 1 - h2) / 2;
    paintElided(painter, QRectF(left, top, right - left, h1), title(), first, theme.text);
    paintElided(painter, QRectF(left, top + h1 + 1, right - left, h2), subtitle(), second, theme.textSecondary);
}

}  // namespace zentrol
