#include "Zentrol/Hardware/KeepingAwakeViews.h"

#include <QDateTime>
#include <QEvent>
#include <QHelpEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include "Zentrol/Common/QtText.h"
#include "Zentrol/Live/ProcessMonitor.h"
#include "Zentrol/Live/ZentrolNavigation.h"
#include "Zentrol/Hardware/PowerAssertionStore.h"
#include "Zentrol/Live/TimelineModel.h"
#include "Zentrol/Views/Localized.h"
#include "Zentrol/Views/SignalConfirmation.h"
#include "core/common/Clock.h"
#include "halvora/HalvoraSymbol.h"
#include "Zentrol/Views/ViewReaders.h"

namespace zentrol {
namespace {


constexpr size_t fullLimit = 20;
constexpr size_t compactLimit = 4;

}  // namespace

// --- AwakeDemand -------------------------------------------------------------

AwakeDemand::AwakeDemand(PowerAssertionStore& store, QWidget* widget, bool active)
    : QObject(widget), store_(store), widget_(widget), active_(active)
{
    widget->installEventFilter(this);
    if (widget->isVisible()) bring(active_);
}

AwakeDemand::~AwakeDemand() { bring(false); }

void AwakeDemand::setActive(bool active)
{
    active_ = active;
    if (widget_->isVisible()) bring(active_);
}

void AwakeDemand::bring(bool holding)
{
    if (holding == holding_) return;
    holding_ = holding;
    if (holding) store_.beginDemand();
    else store_.endDemand();
}

bool AwakeDemand::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == widget_) {
        if (event->type() == QEvent::Show) bring(active_);
        else if (event->type() == QEvent::Hide) bring(false);
    }
    return false;
}

// --- KeepingAwakeList ----------------------------------------------------------

KeepingAwakeList::KeepingAwakeList(PowerAssertionStore& store, ProcessMonitor* monitor, ZentrolNavigation* navigation,
                                   bool compact, QWidget* parent)
    : QWidget(parent), store_(store), monitor_(monitor), navigation_(navigation), compact_(compact)
{
    auto changed = [this] {
        updateGeometry();
        update();
    };
    connect(&store_, &PowerAssertionStore::assertionsChanged, this, changed);
    connect(&store_, &PowerAssertionStore::lastReadChanged, this, changed);
    if (monitor_) refreshOnScreen(this, monitor_, &ProcessMonitor::tickApplied, changed);
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // A Quit asks first; the confirmation re-checks the process before it signals.
    if (monitor_) {
        confirmation_ = new SignalConfirmation(*monitor_, this);
        connect(this, &KeepingAwakeList::quitRequested, confirmation_, [this](const AwakeQuitRequest& request) {
            confirmation_->request(request.request(PendingSignal::Kind::quit));
        });
    }
}

QString KeepingAwakeList::detailText(const AwakeHolder& holder, bool compact)
{
    std::string line(label(holder.effect));
    const size_t shown = std::min(holder.reasons.size(), compact ? size_t{1} : size_t{3});
    for (size_t i = 0; i < shown; ++i) line += " · " + holder.reasons[i];
    return localized(line);
}

std::vector<AwakeHolder> KeepingAwakeList::holders() const
{
    if (monitor_) return store_.holders(*monitor_);
    // Without a monitor nothing is known about the processes: all are the system's.
    return AssertionSummary::holders(store_.assertions(), [](int32_t) { return std::nullopt; });
}

Date KeepingAwakeList::now() const { return store_.lastRead().value_or(SystemClock::shared().now()); }

qreal KeepingAwakeList::rowHeight() const
{
    const qreal name = 16;
    const qreal detail = std::ceil(QFontMetricsF(HardwareStyle::font(HalvoraType::Style::footnote)).height());
    return name + 1 + detail * (compact_ ? 1 : 1) + (compact_ ? 2 : 4);
}

std::vector<KeepingAwakeList::Row> KeepingAwakeList::rows() const
{
    std::vector<Row> out;
    const auto all = holders();
    const size_t limit = compact_ ? compactLimit : fullLimit;
    qreal y = 0;
    if (compact_ && !all.empty()) y += std::ceil(QFontMetricsF(HardwareStyle::font(HalvoraType::Style::sectionLabel)).height()) + 2 + 4;
    const qreal spacing = compact_ ? 4 : 6;
    const QFont button = HardwareStyle::font(HalvoraType::Style::footnote, QFont::Medium);
    const qreal quitWidth = QFontMetricsF(button).horizontalAdvance(localized("Quit…")) + 16;
    for (size_t i = 0; i < all.size() && i < limit; ++i) {
        Row row;
        row.holder = all[i];
        row.rect = QRectF(0, y, width(), rowHeight());
        qreal right = width();
        if (!compact_ && !row.holder.isSystem && row.holder.pid) {
            if (monitor_) row.quitPID = store_.quitTarget(row.holder, *monitor_);
            const qreal h = 22;
            const qreal top = y + (rowHeight() - h) / 2;
            if (row.quitPID) {
                row.quitButton = QRectF(right - quitWidth, top, quitWidth, h);
                right -= quitWidth + 6;
            }
            row.showButton = QRectF(right - h, top, h, h);
            right -= h + 6;
        }
        if (row.holder.since) row.duration = QRectF(right - 70, y, 70, rowHeight());
        out.push_back(std::move(row));
        y += rowHeight() + spacing;
    }
    return out;
}

QSize KeepingAwakeList::sizeHint() const
{
    const auto all = holders();
    if (all.empty()) {
        if (compact_) return {0, 0};
        return {300, static_cast<int>(std::ceil(QFontMetricsF(HardwareStyle::font(HalvoraType::Style::callout)).height()))};
    }
    const auto r = rows();
    return {300, static_cast<int>(std::ceil(r.back().rect.bottom()))};
}

std::optional<QRectF> KeepingAwakeList::quitButtonRect(size_t row) const
{
    const auto r = rows();
    return row < r.size() ? r[row].quitButton : std::nullopt;
}

std::optional<QRectF> KeepingAwakeList::showButtonRect(size_t row) const
{
    const auto r = rows();
    return row < r.size() ? r[row].showButton : std::nullopt;
}

void KeepingAwakeList::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const HardwareStyle s = HardwareStyle::of(this);
    const auto all = rows();
    if (all.empty()) {
        if (compact_) return;
        const QString text = localized(store_.lastRead() ? "Nothing is keeping your Mac awake." : "Checking…");
        HardwareCardText::paint(p, QRectF(rect()), text, HardwareStyle::font(HalvoraType::Style::callout), s.textSecondary);
        return;
    }
    if (compact_) {
        const QFont label = HardwareStyle::font(HalvoraType::Style::sectionLabel);
        HardwareCardText::paint(p, QRectF(0, 0, width(), QFontMetricsF(label).height()), localized("Keeping this Mac awake"), label,
                                s.textSecondary);
    }
    const QFont nameFont = [] {
        QFont f = HardwareStyle::systemFont(12, QFont::Medium);
        return f;
    }();
    const QFont detailFont = HardwareStyle::font(HalvoraType::Style::footnote);
    const QFont durationFont = HardwareStyle::numberFont(HalvoraType::Style::subheadline);
    const Date at = now();
    for (const Row& row : all) {
        const AwakeHolder& h = row.holder;
        const QColor iconColor = h.isSystem ? s.textTertiary : s.level(1);
        HalvoraSymbol::paint(p, h.effect == PowerAssertionEffect::preventsDisplaySleep ? "display" : "moon.zzz",
                             QRectF(0, row.rect.top() + 1, 16, 16), 11, iconColor);
        qreal textRight = row.rect.right();
        if (row.showButton) textRight = row.showButton->left() - 6;
        if (h.since) textRight = row.duration.left() - 6;
        const QRectF textRect(24, row.rect.top(), textRight - 24, row.rect.height());
        HardwareCardText::paint(p, QRectF(textRect.left(), textRect.top(), textRect.width(), 16), localized(h.name), nameFont, s.text);
        HardwareCardText::paint(p, QRectF(textRect.left(), textRect.top() + 17, textRect.width(), textRect.height() - 17),
                                detailText(h, compact_), detailFont, s.textSecondary);
        if (h.since)
            HardwareCardText::paint(p, row.duration, durationText(h, at), durationFont, s.textSecondary,
                                    Qt::AlignRight | Qt::AlignVCenter);
        if (row.showButton) {
            HalvoraSymbol::paint(p, "scope", *row.showButton, 12, s.textSecondary);
        }
        if (row.quitButton) {
            QPainterPath path;
            path.addRoundedRect(*row.quitButton, 6, 6);
            p.fillPath(path, s.faintFill);
            p.setPen(QPen(s.stroke, 0.5));
            p.drawPath(path);
            HardwareCardText::paint(p, *row.quitButton, localized("Quit…"), HardwareStyle::font(HalvoraType::Style::footnote, QFont::Medium),
                                    s.text, Qt::AlignCenter);
        }
    }
}

void KeepingAwakeList::mousePressEvent(QMouseEvent* event)
{
    for (const Row& row : rows()) {
        if (row.showButton && row.showButton->contains(event->position()) && row.holder.pid) {
            showInProcesses(*row.holder.pid);
            return;
        }
        if (row.quitButton && row.quitButton->contains(event->position()) && row.quitPID) {
            emit quitRequested(quitRequest(row.holder, *row.quitPID));
            return;
        }
    }
    QWidget::mousePressEvent(event);
}

void KeepingAwakeList::showInProcesses(int32_t pid)
{
    if (!navigation_) return;
    if (navigation_->section() != ZentrolSection::processes) navigation_->setSection(ZentrolSection::processes);
    navigation_->setSelection(pid);
    navigation_->setShowInspector(true);
}

QString KeepingAwakeList::durationText(const AwakeHolder& holder, Date now) const
{
    if (!holder.since) return {};
    return qtText(AssertionSummary::durationText(std::max(0.0, now.timeIntervalSince(*holder.since))));
}

std::vector<PaintedElement> KeepingAwakeList::paintedElements() const
{
    std::vector<PaintedElement> out;
    const auto all = rows();
    if (all.empty()) {
        if (!compact_)
            out.push_back({rect(), QAccessible::StaticText,
                           localized(store_.lastRead() ? "Nothing is keeping your Mac awake." : "Checking…"), {}, {}});
        return out;
    }
    const Date at = now();
    for (const Row& row : all) {
        QStringList parts{localized(row.holder.name), detailText(row.holder, compact_)};
        if (row.holder.since) parts << durationText(row.holder, at);
        out.push_back({row.rect.toRect(), QAccessible::StaticText, parts.join(QStringLiteral(", ")), {}, {}});
        auto* self = const_cast<KeepingAwakeList*>(this);
        if (row.showButton && row.holder.pid) {
            const int32_t pid = *row.holder.pid;
            out.push_back({row.showButton->toRect(), QAccessible::Button, localizedFormat("Reveal %1", {qtText(row.holder.name)}),
                           localizedFormat("Show %1 in Processes", {qtText(row.holder.name)}),
                           [self, pid] { self->showInProcesses(pid); }});
        }
        if (row.quitButton && row.quitPID) {
            const AwakeHolder holder = row.holder;
            const int32_t pid = *row.quitPID;
            out.push_back({row.quitButton->toRect(), QAccessible::Button, localized("Quit…"), {},
                           [self, holder, pid] { emit self->quitRequested(self->quitRequest(holder, pid)); }});
        }
    }
    return out;
}

AwakeQuitRequest KeepingAwakeList::quitRequest(const AwakeHolder& holder, int32_t pid) const
{
    // The process the user saw is the monitor's row; a pid reused since then
    // has another start time and is refused when the quit is confirmed.
    AwakeQuitRequest request{pid, std::nullopt, holder.name, {}, false};
    if (monitor_) {
        if (const auto row = monitor_->rowsByPID().find(pid); row != monitor_->rowsByPID().end())
            request.startTime = row->second.sample.startTime;
        request.isGUIApp = monitor_->runningApps().contains(pid);
    }
    return request;
}

std::optional<AwakeQuitRequest> KeepingAwakeList::quitRequest(size_t row) const
{
    const auto r = rows();
    if (row >= r.size() || !r[row].quitButton || !r[row].quitPID) return std::nullopt;
    return quitRequest(r[row].holder, *r[row].quitPID);
}

bool KeepingAwakeList::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        for (const Row& row : rows()) {
            QString tip;
            if (row.showButton && row.showButton->contains(help->pos())) tip = localizedFormat("Show %1 in Processes", {qtText(row.holder.name)});
            else if (row.holder.since && row.duration.contains(help->pos()))
                tip = localizedFormat(
                    "Held since %1",
                    {QLocale().toString(QDateTime::fromSecsSinceEpoch(
                                            static_cast<qint64>(row.holder.since->timeIntervalSince1970()))
                                            .time(),
                                        QLocale::ShortFormat)});
            else if (row.rect.contains(help->pos())) {
                std::string reasons;
                for (const auto& r : row.holder.reasons) reasons += (reasons.empty() ? "" : "\n") + r;
                tip = localized(reasons);
            }
            if (!tip.isEmpty()) {
                QToolTip::showText(help->globalPos(), tip, this);
                return true;
            }
        }
        QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

// --- KeepingAwakePanel ---------------------------------------------------------

KeepingAwakePanel::KeepingAwakePanel(PowerAssertionStore& store, ProcessMonitor* monitor, ZentrolNavigation* navigation,
                                     QWidget* parent)
    : HardwareCard("Keeping this Mac awake", parent),
      list_(new KeepingAwakeList(store, monitor, navigation, false, this)),
      demand_(new AwakeDemand(store, this))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(&store, &PowerAssertionStore::assertionsChanged, this, [this] {
        updateGeometry();
        resizeEvent(nullptr);
    });
}

QSize KeepingAwakePanel::sizeHint() const
{
    return {360, static_cast<int>(std::ceil(contentTop() + list_->sizeHint().height() + padding))};
}

void KeepingAwakePanel::resizeEvent(QResizeEvent*)
{
    list_->setGeometry(QRectF(padding, contentTop(), width() - 2 * padding, list_->sizeHint().height()).toRect());
}

// --- AwakeHeadlineButton -------------------------------------------------------

AwakeHeadlineButton::AwakeHeadlineButton(PowerAssertionStore& store, ProcessMonitor& monitor, TimelineModel* timeline,
                                         ZentrolNavigation* navigation, QWidget* parent)
    : QWidget(parent),
      store_(store),
      monitor_(monitor),
      timeline_(timeline),
      navigation_(navigation),
      demand_(new AwakeDemand(store, this, false))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setAccessibleDescription(localized("Shows the Battery details"));
    connect(&store_, &PowerAssertionStore::assertionsChanged, this, &AwakeHeadlineButton::refresh);
    connect(&store_, &PowerAssertionStore::lastReadChanged, this, &AwakeHeadlineButton::refresh);
    refreshOnScreen(this, &monitor_, &ProcessMonitor::tickApplied, [this] { refresh(); });
    if (timeline_) connect(timeline_, &TimelineModel::replayDateChanged, this, &AwakeHeadlineButton::refresh);
    refresh();
}

bool AwakeHeadlineButton::onBattery() const
{
    const auto& power = monitor_.power();
    return power && !power->isOnACPower;
}

std::optional<QString> AwakeHeadlineButton::text() const
{
    if (!onBattery() || (timeline_ && timeline_->isReplaying())) return std::nullopt;
    const Date now = store_.lastRead().value_or(SystemClock::shared().now());
    const auto line = AssertionSummary::headline(store_.holders(monitor_), now);
    if (!line) return std::nullopt;
    return localized(*line);
}

void AwakeHeadlineButton::refresh()
{
    demand_->setActive(onBattery());
    const auto text = this->text();
    const bool sizeChanged = text.has_value() != text_.has_value();
    text_ = text;
    setToolTip(text_.value_or(QString()));
    setAccessibleName(text_.value_or(QString()));
    setEnabled(text_.has_value());
    if (sizeChanged) updateGeometry();
    update();
}

QSize AwakeHeadlineButton::sizeHint() const { return {360, text_ ? 32 : 0}; }

void AwakeHeadlineButton::showBatteryDetail()
{
    if (!navigation_) return;
    if (navigation_->section() != ZentrolSection::overview) navigation_->setSection(ZentrolSection::overview);
    navigation_->setFocusedTile(TileKind::battery);
}

void AwakeHeadlineButton::paintEvent(QPaintEvent*)
{
    if (!text_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const HardwareStyle s = HardwareStyle::of(this);
    const QRectF box = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    QPainterPath path;
    path.addRoundedRect(box, 10, 10);
    p.fillPath(path, hovered_ ? s.faintFill : s.surface);
    p.setPen(QPen(s.stroke, s.increasedContrast ? 1 : 0.5));
    p.drawPath(path);
    const qreal mid = height() / 2.0;
    HalvoraSymbol::paint(p, "moon.zzz", QRectF(12, mid - 8, 16, 16), 12, s.level(1));
    HalvoraSymbol::paint(p, "chevron.right", QRectF(width() - 12 - 10, mid - 5, 10, 10), 10, s.textTertiary, true);
    HardwareCardText::paint(p, QRectF(12 + 16 + 8, 0, width() - 12 - 16 - 8 - 8 - 10 - 12, height()), *text_,
                            HardwareStyle::font(HalvoraType::Style::callout), s.text);
}

void AwakeHeadlineButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && text_ && rect().contains(event->position().toPoint())) showBatteryDetail();
}

void AwakeHeadlineButton::enterEvent(QEnterEvent*)
{
    hovered_ = true;
    update();
}

void AwakeHeadlineButton::leaveEvent(QEvent*)
{
    hovered_ = false;
    update();
}

// --- PreventsSleepChip ---------------------------------------------------------

PreventsSleepChip::PreventsSleepChip(PowerAssertionStore& store, int32_t pid, QWidget* parent)
    : QWidget(parent), store_(store), pid_(pid)
{
    // A capsule at its own size, wherever it is placed.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&store_, &PowerAssertionStore::assertionsChanged, this, &PreventsSleepChip::refresh);
    refresh();
}

void PreventsSleepChip::refresh()
{
    const auto effect = store_.effect(pid_);
    // Shown with its parent: showing a chip that has none yet would open it as a window of its own.
    if (parentWidget() || !effect) setVisible(effect.has_value());
    if (effect) setToolTip(localized(label(*effect)));
    updateGeometry();
    update();
}

QSize PreventsSleepChip::sizeHint() const
{
    const QFont f = HardwareStyle::font(HalvoraType::Style::caption);
    const QFontMetricsF m(f);
    return QSize(static_cast<int>(std::ceil(5 + 14 + 3 + m.horizontalAdvance(localized("Prevents sleep")) + 5)),
                 static_cast<int>(std::ceil(m.height() + 4)));
}

void PreventsSleepChip::paintEvent(QPaintEvent*)
{
    if (!store_.effect(pid_)) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const HardwareStyle s = HardwareStyle::of(this);
    QColor fill = s.level(1);
    fill.setAlphaF(0.18);
    QPainterPath capsule;
    capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    p.fillPath(capsule, fill);
    HalvoraSymbol::paint(p, "moon.zzz", QRectF(4, (height() - 14) / 2.0, 14, 14), 10, s.level(1));
    HardwareCardText::paint(p, QRectF(21, 0, width() - 24, height()), localized("Prevents sleep"),
                            HardwareStyle::font(HalvoraType::Style::caption), s.level(1));
}

}  // namespace zentrol
