#include "Zentrol/MenuBar/MenuBarPanels.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTextLayout>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "Zentrol/Live/AppWindows.h"
#include "Zentrol/Live/ProcessMonitor.h"
#include "Zentrol/Live/ZentrolNavigation.h"
#include "Zentrol/Common/Hairline.h"
#include "Zentrol/Hardware/BluetoothBatteryStore.h"
#include "Zentrol/Hardware/BluetoothDevicesPanel.h"
#include "Zentrol/Live/HardwareStore.h"
#include "Zentrol/Hardware/KeepingAwakeViews.h"
#include "Zentrol/Hardware/PowerAssertionStore.h"
#include "Zentrol/MenuBar/MenuBarGlyph.h"
#include "Zentrol/MenuBar/MenuBarReadings.h"
#include "Zentrol/Network/NetworkContributorLists.h"
#include "Zentrol/Overview/AppsBehindList.h"
#include "Zentrol/Overview/BarRow.h"
#include "Zentrol/Overview/OverviewContext.h"
#include "Zentrol/Overview/TileReading.h"
#include "Zentrol/Live/TimelineModel.h"
#include "Zentrol/Views/HUDTheme.h"
#include "Zentrol/Views/Localized.h"
#include "core/commands/PaletteDestination.h"
#include "core/health/HealthPhrasing.h"
#include "core/status/ChartGeometry.h"
#include "core/status/Contributors.h"
#include "core/status/DashboardItemState.h"
#include "core/status/TileStatus.h"
#include "core/system/DisplayUnits.h"
#include "core/system/ZentrolFormat.h"
#include "halvora/HalvoraEnvironment.h"
#include "halvora/HalvoraHelp.h"
#include "halvora/HalvoraScrollBars.h"
#include "halvora/HalvoraSymbol.h"
#include "halvora/HalvoraTheme.h"
#include "halvora/HalvoraThemeColor.h"
#include "halvora/HalvoraType.h"
#include "halvora/HalvoraUpdateViews.h"
#include "halvora/HalvoraUpdater.h"
#include "halvora/SoftCapsuleButton.h"
#include "halvora/SoftIconButton.h"
#include "Zentrol/Views/ViewReaders.h"

namespace zentrol {

namespace {

using Token = HalvoraThemeColor::Token;
using Style = HalvoraType::Style;

QString q(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
QString q(const std::string& s) { return QString::fromStdString(s); }

QColor tokenColor(Token token, const QWidget* w) { return HalvoraThemeColor::resolve(token, w); }

QFont typeFont(Style style) { return HalvoraType::font(style, 1); }
QFont numberFont(qreal size, QFont::Weight weight)
{
    return MenuBarGlyph::menuBarNumberFont(NumberFontChoice::system, size / 0.75 * 0.75, weight);
}

// Text drawn from its top-left corner, one line.
void drawTextLine(QPainter& p, const QString& text, const QFont& f, const QColor& c, QPointF topLeft,
              qreal maxWidth = -1)
{
    p.setFont(f);
    p.setPen(c);
    const QFontMetricsF m(f, p.device());
    const QString shown = maxWidth > 0 ? m.elidedText(text, Qt::ElideRight, maxWidth) : text;
    p.drawText(QPointF(topLeft.x(), topLeft.y() + m.ascent()), shown);
}

qreal lineHeight(const QFont& f, const QPaintDevice* d = nullptr)
{
    const QFontMetricsF m = d ? QFontMetricsF(f, d) : QFontMetricsF(f);
    return m.ascent() + m.descent();
}

void drawStatusMark(QPainter& p, QPointF centre, qreal size, const QColor& c)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(centre, size / 2, size / 2);
    p.restore();
}

// The small label over a group ("Apps behind this number"), as the network
// apps section draws its own.
QFont hudLabelFont() { return typeFont(Style::sectionLabel); }

void drawAreaChart(QPainter& p, const QRectF& g, const MenuBarReading& r, int64_t capacity, const QColor& c)
{
    const auto largest = [](const std::vector<double>& v) {
        double m = 0;
        for (double x : v)
            if (std::isfinite(x)) m = std::max(m, x);
        return m;
    };
    const double floor = std::max(r.floor, 1e-9);
    const double top = r.maxValue ? *r.maxValue : ChartGeometry::niceCeiling(largest(r.history), floor);
    const auto path = [&](const std::vector<double>& values, double scale) {
        const auto pts = ChartGeometry::points(values, capacity, g.width(), g.height(), scale, 1);
        QPainterPath line;
        if (pts.empty()) return std::make_pair(line, pts);
        line.moveTo(g.x() + pts.front().x, g.y() + pts.front().y);
        for (const auto& cv : ChartGeometry::smoothCurve(pts, 0.5))
            line.cubicTo(g.x() + cv.control1.x, g.y() + cv.control1.y, g.x() + cv.control2.x, g.y() + cv.control2.y,
                         g.x() + cv.to.x, g.y() + cv.to.y);
        return std::make_pair(line, pts);
    };
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    auto [line, pts] = path(r.history, top);
    if (!pts.empty()) {
        QPainterPath area = line;
        area.lineTo(g.x() + pts.back().x, g.bottom());
        area.lineTo(g.x() + pts.front().x, g.bottom());
        area.closeSubpath();
        QLinearGradient fill(g.topLeft(), g.bottomLeft());
        QColor a = c, b = c;
        a.setAlphaF(0.35f);
        b.setAlphaF(0.04f);
        fill.setColorAt(0, a);
        fill.setColorAt(1, b);
        p.fillPath(area, fill);
        p.strokePath(line, QPen(c, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    }
    if (r.secondary && !r.secondary->empty()) {
        const double top2 = r.maxValue ? *r.maxValue
                                       : ChartGeometry::niceCeiling(std::max(largest(r.history), largest(*r.secondary)),
                                                                    floor);
        auto [line2, pts2] = path(*r.secondary, top2);
        QColor c2 = c;
        c2.setAlphaF(0.55f);
        if (!pts2.empty()) p.strokePath(line2, QPen(c2, 1.4, Qt::DashLine, Qt::RoundCap, Qt::RoundJoin));
    }
    QColor base = c;
    base.setAlphaF(0.35f);
    p.setPen(QPen(base, 0.5));
    p.drawLine(QPointF(g.left(), g.bottom() - 0.25), QPointF(g.right(), g.bottom() - 0.25));
    p.restore();
}


QString levelWord(StatusLevel level) { return QObject::tr(label(level).data()); }

// One row that names the machine's state; a click opens the main window on
// the tile it names.
class HealthSentenceRow final : public QWidget {
public:
    HealthSentenceRow(MenuBarPanelContext context, QWidget* parent) : QWidget(parent), context_(std::move(context))
    {
        setObjectName(QStringLiteral("healthSentence"));
        setFixedHeight(34);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        HardwareStore& store = context_.monitor.hardware();
        connect(&store, &HardwareStore::healthChanged, this, [this] { refresh(); });
        refresh();
    }
    // The live diagnosis the hardware store keeps steady, the same the headline shows.
    const HealthDiagnosis& diagnosis() const { return context_.monitor.hardware().health(); }
    // The sentence as drawn: at most two lines, the second cut short when it still does not fit.
    QStringList lines() const
    {
        const QString text = localized(diagnosis().sentence);
        const QFont f = typeFont(Style::subheadline);
        const qreal width = std::max<qreal>(40, this->width() - textInset);
        QTextLayout layout(text, f);
        QStringList result;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            if (result.size() == 1) {
                result << QFontMetricsF(f).elidedText(text.mid(line.textStart()).trimmed(), Qt::ElideRight, width);
                break;
            }
            result << text.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        return result;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing, true);
        const HealthDiagnosis& d = diagnosis();
        const bool calm = d.isCalm();
        QPainterPath card;
        card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        p.fillPath(card, tokenColor(Token::surface, this));
        const QColor level = menuBarLevelUIColor(d.level, this);
        if (!calm) {
            // A named condition tints the row in its level's colour.
            QColor tint = level;
            tint.setAlphaF(HalvoraEnvironment::of(this).isDark() ? 0.14f : 0.10f);
            p.fillPath(card, tint);
        }
        p.strokePath(card, QPen(tokenColor(Token::separator, this), hairlineWidth(this)));
        const QFont f = typeFont(Style::subheadline);
        const QStringList shown = lines();
        const qreal line = lineHeight(f, this);
        qreal y = (height() - line * shown.size()) / 2;
        drawStatusMark(p, QPointF(14, y + line / 2), 7, level);  // level with the first line
        for (const QString& text : shown) {
            drawTextLine(p, text, f, tokenColor(calm ? Token::textSecondary : Token::text, this), QPointF(26, y), width() - textInset);
            y += line;
        }
        if (!calm)
            HalvoraSymbol::paint(p, QStringLiteral("chevron.right"), QRectF(width() - 22, 0, 14, height()), 10,
                                 tokenColor(Token::textTertiary, this));
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // All calm names no tile: nothing to open.
        if (e->button() != Qt::LeftButton || !isEnabled()) return;
        const HealthDiagnosis d = diagnosis();
        if (d.isCalm()) return;
        context_.navigation.setSection(ZentrolSection::overview);
        context_.navigation.setFocusedTile(d.tile());
        if (d.focusApp && d.focusApp->rowID) context_.navigation.setSelection(*d.focusApp->rowID);
        context_.openMain();
    }

    void resizeEvent(QResizeEvent*) override { fitHeight(); }

private:
    static constexpr qreal textInset = 48;  // mark on the left, chevron on the right

    void fitHeight()
    {
        const qreal line = lineHeight(typeFont(Style::subheadline), this);
        const int wanted = std::max(34, static_cast<int>(std::ceil(lines().size() * line + 12)));
        if (height() != wanted) setFixedHeight(wanted);
    }

    void refresh()
    {
        fitHeight();
        const HealthDiagnosis& d = diagnosis();
        const bool calm = d.isCalm();
        const QString sentence = localized(d.sentence);
        setEnabled(!calm);
        setCursor(calm ? Qt::ArrowCursor : Qt::PointingHandCursor);
        setToolTip(sentence);
        setAccessibleName(sentence);
        setAccessibleDescription(calm ? QString() : localized("Opens Zentrol on the details"));
        update();
    }

    MenuBarPanelContext context_;
};

class GroupLabel final : public QWidget {
public:
    GroupLabel(QString text, QWidget* parent) : QWidget(parent), text_(std::move(text)) { setFixedHeight(24); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QFont f = hudLabelFont();
        drawTextLine(p, text_, f, tokenColor(Token::textSecondary, this), QPointF(0, (height() - lineHeight(f, this)) / 2));
    }

private:
    QString text_;
};

// --- Dashboard tiles ---------------------------------------------------------

class DashboardMiniTile final : public QWidget {
public:
    DashboardMiniTile(TileKind kind, const ProcessMonitor& monitor, std::function<void()> action, QWidget* parent)
        : QWidget(parent), kind_(kind), monitor_(monitor), action_(std::move(action))
    {
        setObjectName(q(rawValue(kind)));
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover, true);
        setFixedHeight(58);
        refresh();
    }
    // The tile's reading, the same the Overview's tile shows.
    TileReading reading() const { return TileReading::live(kind_, monitor_); }
    void refresh()
    {
        const TileReading t = reading();
        const QString detail = localized(t.detail);
        setToolTip(detail.isEmpty() ? tr(title(kind_).data()) : detail);
        setAccessibleName(tr(title(kind_).data()) + " " + q(t.value) + " " + localized(t.unit) + ", " +
                          levelWord(t.level));
        update();
    }

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::HoverEnter || e->type() == QEvent::HoverLeave) {
            hovering_ = e->type() == QEvent::HoverEnter;
            update();
        }
        return QWidget::event(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && action_) action_();
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing, true);
        const TileReading t = reading();
        QPainterPath card;
        card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
        p.fillPath(card, tokenColor(hovering_ ? Token::elevated : Token::surface, this));
        p.strokePath(card, QPen(tokenColor(Token::separator, this), hairlineWidth(this)));

        HalvoraSymbol::paint(p, q(systemImage(kind_)), QRectF(8, 8, 12, 12), 9, tokenColor(Token::accent, this), true);
        const QFont labelFont = hudLabelFont();
        drawTextLine(p, tr(title(kind_).data()), labelFont, tokenColor(Token::textSecondary, this),
                 QPointF(24, 14 - lineHeight(labelFont, this) / 2));
        drawStatusMark(p, QPointF(width() - 11, 14), 6, menuBarLevelUIColor(t.level, this));

        const QFont valueFont = numberFont(20, QFont::DemiBold);
        const QFontMetricsF vm(valueFont, this);
        const qreal baseline = 46;
        p.setFont(valueFont);
        p.setPen(tokenColor(t.available ? Token::text : Token::textTertiary, this));
        const QString unit = localized(t.unit);
        const QFont unitFont = numberFont(11, QFont::DemiBold);
        const qreal unitWidth = unit.isEmpty() ? 0 : QFontMetricsF(unitFont, this).horizontalAdvance(unit) + 2;
        const QString value = vm.elidedText(q(t.value), Qt::ElideRight, width() - 16 - unitWidth);
        p.drawText(QPointF(8, baseline), value);
        if (!unit.isEmpty()) {
            p.setFont(unitFont);
            p.setPen(tokenColor(Token::textSecondary, this));
            p.drawText(QPointF(8 + vm.horizontalAdvance(value) + 2, baseline), unit);
        }
    }

private:
    TileKind kind_;
    const ProcessMonitor& monitor_;
    std::function<void()> action_;
    bool hovering_ = false;
};

class DashboardHeader final : public QWidget {
public:
    DashboardHeader(const DashboardPanel& panel, const ProcessMonitor& monitor, QWidget* parent)
        : QWidget(parent), panel_(panel), monitor_(monitor)
    {
        setFixedHeight(26);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.save();
        p.translate(0, 2);
        p.scale(22.0 / 20, 22.0 / 20);
        Tessel::draw(p, Tessel::lidFraction(monitor_.thermal()), tokenColor(Token::text, this));
        p.restore();
        const QFont head = typeFont(Style::headline);
        drawTextLine(p, tr("Zentrol"), head, tokenColor(Token::text, this), QPointF(30, (height() - lineHeight(head, this)) / 2));
        const StatusLevel level = panel_.overallLevel();
        const QFont cap = typeFont(Style::caption);
        const QString word = levelWord(level);
        const qreal w = QFontMetricsF(cap, this).horizontalAdvance(word);
        drawTextLine(p, word, cap, menuBarLevelWordColor(level, this), QPointF(width() - w, (height() - lineHeight(cap, this)) / 2));
        drawStatusMark(p, QPointF(width() - w - 8, height() / 2.0), 7, menuBarLevelUIColor(level, this));
    }

private:
    const DashboardPanel& panel_;
    const ProcessMonitor& monitor_;
};

}  // namespace

QColor menuBarLevelUIColor(StatusLevel level, const QWidget* where) { return HUDTheme::of(where).levelColor(level); }

QColor menuBarLevelWordColor(StatusLevel level, const QWidget* where)
{
    // The word sits on the popover's background or on a card.
    return HUDTheme::of(where).levelTextColor(level);
}

void MenuBarPanelContext::openWindow(const char* id) const
{
    if (close) close();
    if (windows) windows->openWindow(id);
}

void MenuBarPanelContext::openMain() const { openWindow(AppWindows::mainID); }

// --- Footer ------------------------------------------------------------------

MenuBarFooter::MenuBarFooter(QString primaryTitle, std::function<void()> primary, std::optional<QString> secondaryTitle,
                             std::function<void()> secondary, MenuBarPanelContext context, QWidget* parent)
    : QWidget(parent), primaryAction_(std::move(primary))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto& updater = HalvoraUpdater::shared();
    // Shown while an update found in the background waits, and gone once it is attended to.
    column->addWidget(new UpdateAvailableRow(updater, {}, this));

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    primary_ = new SoftCapsuleButton(tr(primaryTitle.toUtf8().constData()), mainProminence(),
                                     SoftCapsuleButton::Size::small, std::nullopt, this);
    // The theme is the popover's, known once the footer is in it, and may
    // change while it is open.
    connect(static_cast<HalvoraEnvironmentNotifier*>(HalvoraEnvironment::notifier()),
            &HalvoraEnvironmentNotifier::changed, this, [this] { primary_->setProminence(mainProminence()); });
    connect(primary_, &QAbstractButton::clicked, this, [this] { triggerPrimary(); });
    row->addWidget(primary_);
    if (secondaryTitle && secondary) {
        secondary_ = new SoftCapsuleButton(tr(secondaryTitle->toUtf8().constData()),
                                           SoftCapsuleButton::Prominence::secondary, SoftCapsuleButton::Size::small,
                                           std::nullopt, this);
        connect(secondary_, &QAbstractButton::clicked, this, [secondary] { secondary(); });
        row->addWidget(secondary_);
    }
    row->addStretch(1);
    row->addSpacing(8);

    menu_ = new QMenu(this);
    menu_->addAction(tr("About Zentrol"), this, [context] { context.openWindow(AppWindows::aboutID); });
    menu_->addSeparator();
    QAction* settings = menu_->addAction(tr("Settings…"), this, [context] { context.openWindow(AppWindows::settingsID); });
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    // Disabled while the updater can't check (off in this build, already checking).
    menu_->addAction(CheckForUpdatesMenuButton::make(updater, menu_));
    QMenu* help = menu_->addMenu(tr("Help"));
    HalvoraHelpMenuItems::add(help);
    // "Update Available (…)…" and a divider, before Help, only while an update waits.
    UpdateAvailableMenuItems::install(menu_, help->menuAction(), updater);
    menu_->addSeparator();
    QAction* quit = menu_->addAction(tr("Quit Zentrol"), this, [] { QApplication::quit(); });
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    auto* gear = new SoftIconButton(QStringLiteral("gearshape"), tr("More"), 24, std::nullopt, false, this);
    gear->setToolTip(tr("About, settings, updates, help and quit"));
    gear->setAccessibleName(tr("More"));
    connect(gear, &QAbstractButton::clicked, this,
            [this, gear] { menu_->popup(gear->mapToGlobal(QPoint(0, gear->height()))); });
    row->addWidget(gear);
    column->addLayout(row);
}

SoftCapsuleButton::Prominence MenuBarFooter::mainProminence() const
{
    // Primary in the dark appearance of a theme whose palette has its own accent.
    const auto env = HalvoraEnvironment::of(this);
    const bool ownAccent = env.themeID != HalvoraTheme::systemID &&
                           HalvoraThemeColor::paletteColor(Token::accent, HalvoraThemeColor::palette(this)).has_value();
    return env.isDark() && ownAccent ? SoftCapsuleButton::Prominence::primary : SoftCapsuleButton::Prominence::accent;
}

void MenuBarFooter::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    primary_->setProminence(mainProminence());
}

void MenuBarFooter::setPrimaryTitle(const QString& title) { primary_->setText(tr(title.toUtf8().constData())); }

void MenuBarFooter::triggerPrimary()
{
    if (primaryAction_) primaryAction_();
}

QStringList MenuBarFooter::menuTitles() const
{
    QStringList titles;
    for (QAction* a : menu_->actions())
        if (a->isVisible()) titles << (a->isSeparator() ? QString() : a->text());
    return titles;
}

// --- Metric detail -------------------------------------------------------------

namespace {
constexpr int titleRow = 18, valueRow = 38, chartHeight = 46, spacing = 10, headerSpacing = 6;
constexpr int appsLabelHeight = 16 + 3;  // "Apps behind this number" and the gap under it
}

namespace {

// What a popover shows above its footer: as tall as its content wants, and
// scrolled where the popover is held shorter, so the footer's buttons always
// show on the screen.
class PanelBody final : public QScrollArea {
public:
    explicit PanelBody(QWidget* parent) : QScrollArea(parent)
    {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        viewport()->setAutoFillBackground(false);
        halvoraScrollBars(this);
    }
    // The one widget shown; the one before is handed back.
    QWidget* replace(QWidget* content)
    {
        QWidget* old = takeWidget();
        setWidget(content);
        // On the panel's own background (setWidget fills it with the toolkit's).
        content->setAutoFillBackground(false);
        updateGeometry();
        return old;
    }
    QSize sizeHint() const override
    {
        const int frame = 2 * frameWidth();
        return widget() ? widget()->sizeHint() + QSize(frame, frame) : QScrollArea::sizeHint();
    }
    // All of the content unless the panel is held shorter.
    QSize minimumSizeHint() const override
    {
        const bool held = parentWidget() && parentWidget()->maximumHeight() < QWIDGETSIZE_MAX;
        return held ? QScrollArea::minimumSizeHint() : sizeHint();
    }

protected:
    bool event(QEvent* e) override
    {
        // The content grew or shrank: so does the popover.
        if (e->type() == QEvent::LayoutRequest) updateGeometry();
        return QScrollArea::event(e);
    }
};

// What the Overview's app lists read, for a popover.
std::unique_ptr<OverviewContext> overviewContext(const MenuBarPanelContext& context)
{
    return std::make_unique<OverviewContext>(OverviewContext{context.monitor, context.navigation, context.timeline,
                                                             context.monitor.settings(), {}});
}

}  // namespace

MenuBarMetricDetail::MenuBarMetricDetail(MenuBarMetric metric, MenuBarPanelContext context, QWidget* parent)
    : QWidget(parent), metric_(metric), context_(std::move(context)), overview_(overviewContext(context_))
{
    setObjectName(QStringLiteral("menubar-detail-") + q(rawValue(metric)));
    refreshOnScreen(this, &context_.monitor, &ProcessMonitor::tickApplied, [this] {
        refreshApps();
        placeBatteryExtras();
        updateGeometry();
        update();
    });
    setToolTip(breakdownText());
    const MenuBarPanelContext opener = context_;
    if (metric == MenuBarMetric::network) {
        // While a moment is replayed it lists that moment's network users.
        TimelineModel* timeline = &context_.timeline;
        networkApps_ = new NetworkDropdownContributors(context_.monitor, timeline, context_.navigation,
                                                       [opener] { opener.openMain(); },
                                                       [timeline] { return timeline->replayMoment(); }, this);
        // Its rows come and go with the readings; the detail grows and shrinks with them.
        networkApps_->installEventFilter(this);
    } else if (metric != MenuBarMetric::gpu) {
        // The same ranking as the Overview's busiest apps: app groups and
        // the processes of no app alike, the recorded apps while replaying.
        apps_ = new AppsBehindList(*overview_, metric, 5, this);
        apps_->setOpensMainWindow([opener] { opener.openMain(); });
        apps_->installEventFilter(this);
        auto& timeline = context_.timeline;
        for (auto signal : {&TimelineModel::replayDateChanged, &TimelineModel::replayMomentChanged})
            connect(&timeline, signal, this, [this] {
                refreshApps();
                updateGeometry();
            });
        connect(&context_.navigation, &ZentrolNavigation::selectionChanged, this, &MenuBarMetricDetail::refreshApps);
    }
    refreshApps();
    if (metric == MenuBarMetric::battery) {
        PowerAssertionStore& assertions = PowerAssertionStore::shared();
        // Keeps the assertions read while this detail is on screen.
        new AwakeDemand(assertions, this, true);
        awake_ = new KeepingAwakeList(assertions, &context_.monitor, &context_.navigation, true, this);
        const auto follow = [this] {
            placeBatteryExtras();
            updateGeometry();
        };
        connect(&assertions, &PowerAssertionStore::assertionsChanged, this, follow);
        connect(&assertions, &PowerAssertionStore::lastReadChanged, this, follow);
        if (context_.bluetooth && context_.settings) {
            // The compact panel reads the store while it is shown.
            bluetooth_ = new BluetoothDevicesPanel(*context_.bluetooth, *context_.settings, true, {}, this);
            connect(context_.bluetooth, &BluetoothBatteryStore::devicesChanged, this, follow);
        }
        placeBatteryExtras();
    }
}

void MenuBarMetricDetail::placeBatteryExtras()
{
    // Each list only when it has rows, 10 pt under what is above it.
    int y = appsBottom();
    for (QWidget* list : {static_cast<QWidget*>(awake_), static_cast<QWidget*>(bluetooth_)}) {
        if (!list) continue;
        const int h = list->sizeHint().height();
        if (h > 0) y += spacing;
        const QRect place(0, y, width(), h);
        if (list->geometry() != place) list->setGeometry(place);
        y += h;
    }
}

// The list reads the context: it goes first.
MenuBarMetricDetail::~MenuBarMetricDetail() { delete apps_; }

void MenuBarMetricDetail::refreshApps()
{
    if (apps_) apps_->refresh(overview_->state());
    placeApps();
}

void MenuBarMetricDetail::placeApps()
{
    if (networkApps_) {
        const QRect place(0, appsTop(), width(), networkApps_->sizeHint().height());
        if (networkApps_->geometry() != place) networkApps_->setGeometry(place);
    }
    if (apps_) {
        const QRect place(0, appsTop() + appsLabelHeight, width(), apps_->sizeHint().height());
        if (apps_->geometry() != place) apps_->setGeometry(place);
    }
}

void MenuBarMetricDetail::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeApps();
    placeBatteryExtras();
}

bool MenuBarMetricDetail::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == networkApps_ || watched == apps_) && event->type() == QEvent::LayoutRequest) {
        placeApps();
        placeBatteryExtras();
        updateGeometry();
    }
    return QWidget::eventFilter(watched, event);
}

QString MenuBarMetricDetail::breakdown(MenuBarMetric metric, const ProcessMonitor& m)
{
    switch (metric) {
    case MenuBarMetric::cpu:
        if (!m.systemCPU()) return {};
        return tr("User ") + q(ZentrolFormat::percent(m.systemCPU()->user)) + tr(" · System ") +
               q(ZentrolFormat::percent(m.systemCPU()->system));
    case MenuBarMetric::memory: {
        if (!m.memory()) return {};
        const char* pressure = m.pressure() == MemoryPressure::critical ? "critical"
                               : m.pressure() == MemoryPressure::warning ? "warning"
                                                                         : "normal";
        return q(ZentrolFormat::bytes(m.memory()->usedBytes())) + tr(" of ") +
               q(ZentrolFormat::bytes(m.memory()->totalBytes)) + tr(" · pressure ") + tr(pressure);
    }
    case MenuBarMetric::network:
        if (!m.network()) return {};
        return tr("Received ") + q(DisplayUnits::currentRateText(m.network()->inPerSec)) + tr(" · sent ") +
               q(DisplayUnits::currentRateText(m.network()->outPerSec));
    case MenuBarMetric::disk:
        if (!m.disk()) return {};
        return tr("Read ") + q(ZentrolFormat::byteRate(m.disk()->inPerSec)) + tr(" · written ") +
               q(ZentrolFormat::byteRate(m.disk()->outPerSec));
    case MenuBarMetric::gpu: return m.gpu() ? tr("Busiest GPU") : tr("Not reported on this Mac");
    case MenuBarMetric::battery: return m.power() ? q(m.power()->summary()) : tr("No battery");
    }
    return {};
}

QString MenuBarMetricDetail::breakdownText() const { return breakdown(metric_, context_.monitor); }

QStringList MenuBarMetricDetail::appNames() const
{
    QStringList names;
    if (apps_)
        for (const BarRow* row : apps_->rows()) names << row->name();
    return names;
}

int MenuBarMetricDetail::appsTop() const
{
    const MenuBarReading r = MenuBarMonitorReadings::reading(metric_, context_.monitor);
    int y = titleRow + headerSpacing + valueRow + headerSpacing;
    if (!r.history.empty()) y += chartHeight + headerSpacing;
    y += 18;  // breakdown
    y += spacing;
    return y;
}

int MenuBarMetricDetail::appsBottom() const
{
    if (networkApps_) return appsTop() + networkApps_->sizeHint().height();
    if (!apps_) return appsTop() + 20;  // the one sentence, no label
    return appsTop() + appsLabelHeight + apps_->sizeHint().height();
}

QSize MenuBarMetricDetail::sizeHint() const
{
    int height = appsBottom();
    for (const QWidget* list : {static_cast<const QWidget*>(awake_), static_cast<const QWidget*>(bluetooth_)}) {
        const int h = list ? list->sizeHint().height() : 0;
        if (h > 0) height += spacing + h;
    }
    return {276, height};
}

void MenuBarMetricDetail::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const MenuBarReading r = MenuBarMonitorReadings::reading(metric_, context_.monitor);
    const QColor levelColor = menuBarLevelUIColor(r.level, this);
    const qreal w = width();

    // Title row: the metric, then the status mark and word at the right.
    const QFont labelFont = hudLabelFont();
    drawTextLine(p, tr(title(metric_).data()), labelFont, tokenColor(Token::textSecondary, this),
             QPointF(0, (titleRow - lineHeight(labelFont, this)) / 2));
    const QFont cap = typeFont(Style::caption);
    const QString word = levelWord(r.level);
    const qreal ww = QFontMetricsF(cap, this).horizontalAdvance(word);
    drawTextLine(p, word, cap, menuBarLevelWordColor(r.level, this), QPointF(w - ww, (titleRow - lineHeight(cap, this)) / 2));
    drawStatusMark(p, QPointF(w - ww - 8, titleRow / 2.0), 7, levelColor);

    qreal y = titleRow + headerSpacing;
    const QFont valueFont = numberFont(30, QFont::DemiBold);
    drawTextLine(p, q(r.text), valueFont, tokenColor(Token::text, this),
             QPointF(0, y + (valueRow - lineHeight(valueFont, this)) / 2), w);
    y += valueRow + headerSpacing;
    if (!r.history.empty()) {
        drawAreaChart(p, QRectF(0, y, w, chartHeight), r, MenuBarMonitorReadings::chartCapacity(context_.monitor),
                      levelColor);
        y += chartHeight + headerSpacing;
    }
    const QFont sub = typeFont(Style::subheadline);
    drawTextLine(p, breakdownText(), sub, tokenColor(Token::textSecondary, this), QPointF(0, y + (18 - lineHeight(sub, this)) / 2),
             w);
    y = appsTop();

    if (metric_ == MenuBarMetric::gpu) {
        drawTextLine(p, tr("Per-app GPU use needs admin rights."), sub, tokenColor(Token::textSecondary, this), QPointF(0, y));
        return;
    }
    if (!apps_) return;  // the network apps draw themselves
    // The list draws its rows under the label.
    drawTextLine(p, tr("Apps behind this number"), labelFont, tokenColor(Token::textSecondary, this), QPointF(0, y));
}

// --- Metric panel -----------------------------------------------------------

MenuBarMetricPanel::MenuBarMetricPanel(MenuBarMetric metric, MenuBarPanelContext context, QWidget* parent)
    : QWidget(parent), metric_(metric), context_(std::move(context)), monitorAlive_(&context_.monitor)
{
    setObjectName(QStringLiteral("menubar-") + q(rawValue(metric)));
    setFixedWidth(width);
    setFocusPolicy(Qt::StrongFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);
    auto* shown = new QWidget;
    auto* inner = new QVBoxLayout(shown);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(10);
    inner->addWidget(new HealthSentenceRow(context_, shown));
    inner->addWidget(new MenuBarMetricDetail(metric, context_, shown));
    auto* body = new PanelBody(this);
    body->replace(shown);
    column->addWidget(body);
    column->addWidget(new Hairline(this, Hairline::Weight::thin));
    footer_ = new MenuBarFooter(tr("Open ") + tr(title(metric).data()), [this] { openAction(); }, std::nullopt, {},
                                context_, this);
    column->addWidget(footer_);
}

// A panel replaced or dropped while on screen gets no hide event of its own.
MenuBarMetricPanel::~MenuBarMetricPanel()
{
    if (registered_ && monitorAlive_) context_.monitor.setSurface("menubar-" + std::string(rawValue(metric_)), false);
}

QString MenuBarMetricPanel::verdict() const
{
    return findChild<HealthSentenceRow*>() ? q(context_.monitor.hardware().health().sentence) : QString();
}

void MenuBarMetricPanel::openAction()
{
    const auto destination = fromRawValue<PaletteDestination>(rawValue(metric_)).value_or(PaletteDestination::overview);
    context_.navigation.go(destination);
    context_.openMain();
}

void MenuBarMetricPanel::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (registered_) return;
    registered_ = true;
    context_.monitor.setSurface("menubar-" + std::string(rawValue(metric_)), true);
}

void MenuBarMetricPanel::hideEvent(QHideEvent* e)
{
    QWidget::hideEvent(e);
    if (!registered_ || !monitorAlive_) return;
    registered_ = false;
    context_.monitor.setSurface("menubar-" + std::string(rawValue(metric_)), false);
}

void MenuBarMetricPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), tokenColor(Token::background, this));
}

// --- Dashboard -----------------------------------------------------------------

DashboardPanel::DashboardPanel(MenuBarPanelContext context, QWidget* parent)
    : QWidget(parent), context_(std::move(context)), overview_(overviewContext(context_)), monitorAlive_(&context_.monitor)
{
    setObjectName(QStringLiteral("menubar-dashboard"));
    setFixedWidth(width);
    setFocusPolicy(Qt::StrongFocus);
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(12, 12, 12, 12);
    layout_->setSpacing(10);
    body_ = new PanelBody(this);
    layout_->addWidget(body_);
    layout_->addWidget(new Hairline(this, Hairline::Weight::thin));
    footer_ = new MenuBarFooter(tr("Open Zentrol"), [this] { openAction(); }, std::nullopt, {}, context_, this);
    layout_->addWidget(footer_);
    rebuildContent();
    refreshOnScreen(this, &context_.monitor, &ProcessMonitor::tickApplied, [this] {
        for (QWidget* w : findChildren<QWidget*>())
            if (auto* tile = dynamic_cast<DashboardMiniTile*>(w)) tile->refresh();
        refreshBusiest();
        for (QWidget* w : findChildren<QWidget*>()) w->update();
    });
    for (auto signal : {&TimelineModel::replayDateChanged, &TimelineModel::replayMomentChanged})
        connect(&context_.timeline, signal, this, &DashboardPanel::refreshBusiest);
    connect(&context_.navigation, &ZentrolNavigation::selectionChanged, this, &DashboardPanel::refreshBusiest);
}

AppsBehindList* DashboardPanel::busiestApps() const { return busiest_.data(); }

void DashboardPanel::refreshBusiest()
{
    if (!busiest_) return;
    busiest_->refresh(overview_->state());
    if (QWidget* top = window(); top && top != this) top->adjustSize();
}

DashboardPanel::~DashboardPanel()
{
    delete content_;  // its lists read the context
    if (registered_ && monitorAlive_) context_.monitor.setSurface("menubar-dashboard", false);
}

StatusLevel DashboardPanel::overallLevel() const
{
    return DashboardBadge::level(MenuBarMonitorReadings::levels(context_.monitor),
                                 context_.lastAlertDate ? context_.lastAlertDate() : std::nullopt,
                                 context_.clock.now());
}

void DashboardPanel::rebuildContent()
{
    busiest_ = nullptr;
    if (content_) {
        content_->hide();  // out of sight now, deleted once its own events are done
        content_->deleteLater();
    }
    content_ = new QWidget;
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    if (!detail_) {
        column->addWidget(new DashboardHeader(*this, context_.monitor, content_));
        auto* grid = new QGridLayout;
        grid->setHorizontalSpacing(8);
        grid->setVerticalSpacing(8);
        int i = 0;
        for (TileKind kind : EnumCases<TileKind>::all) {
            auto* tile = new DashboardMiniTile(kind, context_.monitor, [this, kind] { tileClicked(kind); }, content_);
            grid->addWidget(tile, i / 2, i % 2);
            ++i;
        }
        grid->setColumnStretch(0, 1);
        grid->setColumnStretch(1, 1);
        column->addLayout(grid);
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 2, 0, 0);
        row->addWidget(new GroupLabel(tr("Busiest apps"), content_), 1);
        auto* optimize = new SoftCapsuleButton(tr("Optimize…"), SoftCapsuleButton::Prominence::secondary,
                                               SoftCapsuleButton::Size::small, std::nullopt, content_);
        optimize->setToolTip(tr("Open Optimize: find idle apps and runaway processes to quit or pause"));
        connect(optimize, &QAbstractButton::clicked, this, [this] {
            if (context_.navigation.section() != ZentrolSection::optimize)
                context_.navigation.setSection(ZentrolSection::optimize);
            context_.openMain();
        });
        row->addWidget(optimize);
        column->addLayout(row);
        // The Overview's busiest apps: app groups and the processes of no app.
        busiest_ = new AppsBehindList(*overview_, MenuBarMetric::cpu, 5, content_);
        const MenuBarPanelContext opener = context_;
        busiest_->setOpensMainWindow([opener] { opener.openMain(); });
        busiest_->refresh(overview_->state());
        column->addWidget(busiest_);
        footer_->setPrimaryTitle(tr("Open Zentrol"));
    } else {
        auto* back = new SoftCapsuleButton(tr("‹ Dashboard"), SoftCapsuleButton::Prominence::secondary,
                                           SoftCapsuleButton::Size::small, std::nullopt, content_);
        connect(back, &QAbstractButton::clicked, this, [this] { showGrid(); });
        auto* row = new QHBoxLayout;
        row->addWidget(back);
        row->addStretch(1);
        column->addLayout(row);
        column->addWidget(new MenuBarMetricDetail(*detail_, context_, content_));
        footer_->setPrimaryTitle(tr("Open ") + tr(title(*detail_).data()));
    }
    // The old content stays the panel's until deleted: its lists read the panel.
    if (QWidget* old = static_cast<PanelBody*>(body_)->replace(content_)) old->setParent(this);
    if (QWidget* top = window()) top->adjustSize();
}

void DashboardPanel::showDetail(MenuBarMetric metric)
{
    detail_ = metric;
    rebuildContent();
}

void DashboardPanel::showGrid()
{
    detail_.reset();
    rebuildContent();
}

void DashboardPanel::tileClicked(TileKind kind)
{
    for (MenuBarMetric m : EnumCases<MenuBarMetric>::all)
        if (tileKind(m) == kind) {
            showDetail(m);
            return;
        }
    const auto destination = fromRawValue<PaletteDestination>(rawValue(kind)).value_or(PaletteDestination::overview);
    context_.navigation.go(destination);
    context_.openMain();
}

void DashboardPanel::openAction()
{
    if (detail_)
        context_.navigation.go(
            fromRawValue<PaletteDestination>(rawValue(*detail_)).value_or(PaletteDestination::overview));
    context_.openMain();
}

void DashboardPanel::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (registered_) return;
    registered_ = true;
    context_.monitor.setSurface("menubar-dashboard", true);
}

void DashboardPanel::hideEvent(QHideEvent* e)
{
    QWidget::hideEvent(e);
    if (!registered_ || !monitorAlive_) return;
    registered_ = false;
    context_.monitor.setSurface("menubar-dashboard", false);
}

void DashboardPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), tokenColor(Token::background, this));
}

QWidget* makeMetricPanel(MenuBarMetric metric, MenuBarPanelContext context)
{
    return new MenuBarMetricPanel(metric, std::move(context));
}

QWidget* makeDashboardPanel(MenuBarPanelContext context) { return new DashboardPanel(std::move(context)); }

}  // namespace zentrol
