#include "Zentrol/Overview/TileDetailView.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

#include <cmath>

#include "Zentrol/Live/ProcessMonitor.h"
#include "Zentrol/Hardware/AboutThisMacDisclosure.h"
#include "Zentrol/Hardware/BluetoothBatteryStore.h"
#include "Zentrol/Hardware/BluetoothDevicesPanel.h"
#include "Zentrol/Hardware/HardwareServices.h"
#include "Zentrol/Hardware/HardwarePanels.h"
#include "Zentrol/Live/HardwareStore.h"
#include "Zentrol/Network/NetworkContributorLists.h"
#include "Zentrol/Hardware/MemoryPressureViews.h"
#include "Zentrol/Overview/AppsBehindList.h"
#include "Zentrol/Overview/BackgroundWakeupsPanel.h"
#include "Zentrol/Overview/BarRow.h"
#include "Zentrol/Overview/ExplainerPanel.h"
#include "Zentrol/Overview/OverviewContext.h"
#include "Zentrol/Overview/OverviewStyle.h"
#include "Zentrol/Overview/OverviewSymbols.h"
#include "Zentrol/Overview/ShareCard.h"
#include "Zentrol/Overview/TileBreakdown.h"
#include "Zentrol/Overview/UsingTheMostPanel.h"
#include "core/status/MetricBar.h"
#include "halvora/HalvoraScrollBars.h"
#include "services/SamplerDemandBoard.h"

namespace zentrol {

// The symbol, title, big number with its unit, and the level with the detail.
class DetailValueRow : public QWidget {
public:
    explicit DetailValueRow(QWidget* parent) : QWidget(parent) { setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed); }
    void set(const TileReading& reading, const QString& title)
    {
        reading_ = reading;
        title_ = title;
        update();
    }
    QSize sizeHint() const override { return QSize(400, 112); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const HudTheme theme = HudTheme::of(this);
        const QFont label = hudFont(HalvoraType::Style::sectionLabel);
        const qreal labelHeight = QFontMetricsF(label).height();
        const qreal left = 22 * 1.3 + 12;
        paintOverviewSymbol(painter, QString::fromLatin1(systemImage(reading_.kind).data()), QRectF(0, 22, 28, 28), 22,
                            theme.accent);
        paintElided(painter, QRectF(left, 0, width() - left, labelHeight), title_, label, theme.textSecondary);

        // The number shrinks to 60 % of 56 pt before it is cut.
        const QString value = QString::fromStdString(reading_.value);
        const QString unit = QString::fromStdString(reading_.unit);
        const QFont unitFont = hudNumberFont(HalvoraType::Style::title);
        const qreal unitWidth = unit.isEmpty() ? 0 : QFontMetricsF(unitFont).horizontalAdvance(unit) + 4;
        qreal size = 56;
        const qreal room = width() - left - unitWidth;
        while (size > 56 * 0.6 && QFontMetricsF(hudNumeralFont(size)).horizontalAdvance(value) > room) size -= 1;
        const QFont valueFont = hudNumeralFont(size);
        const QFontMetricsF valueMetrics(valueFont);
        const qreal baseline = labelHeight + 2 + QFontMetricsF(hudNumeralFont(56)).ascent();
        painter.setFont(valueFont);
        painter.setPen(theme.text);
        const QString shown = valueMetrics.elidedText(value, Qt::ElideRight, room);
        painter.drawText(QPointF(left, baseline), shown);
        painter.setFont(unitFont);
        painter.setPen(theme.textSecondary);
        painter.drawText(QPointF(left + valueMetrics.horizontalAdvance(shown) + 4, baseline), unit);

        const QFont detail = hudFont(HalvoraType::Style::callout);
        const qreal detailTop = baseline + QFontMetricsF(hudNumeralFont(56)).descent() + 2;
        const qreal detailHeight = QFontMetricsF(detail).height();
        paintStatusMark(painter, QPointF(left + 4.5, detailTop + detailHeight / 2), 9, reading_.level, theme);
        paintElided(painter, QRectF(left + 15, detailTop, width() - left - 15, detailHeight),
                    QString(levelWord(reading_.level)) + " \u00B7 " + QString::fromStdString(reading_.detail), detail,
                    theme.textSecondary);
    }

private:
    TileReading reading_;
    QString title_;
};

// A card holding a caption and an area chart of a fixed height.
class ChartCard : public HudCard {
public:
    ChartCard(qreal chartHeight, QWidget* parent) : HudCard(parent), chartHeight_(chartHeight)
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(contentsMargins());
        column->setSpacing(6);
        label_ = hudLabel(QString(), this);
        column->addWidget(label_);
        chartArea_ = new QWidget(this);
        chartArea_->setAttribute(Qt::WA_TransparentForMouseEvents);
        chartArea_->setFixedHeight(static_cast<int>(chartHeight));
        column->addWidget(chartArea_);
    }
    // A view under the chart (the memory-pressure band), `gap` points below it.
    void addBelow(QWidget* view, int gap)
    {
        auto* column = static_cast<QVBoxLayout*>(layout());
        column->addSpacing(gap);
        column->addWidget(view);
    }
    void set(const QString& title, AreaChartSpec chart)
    {
        label_->setText(title);
        chart_ = std::move(chart);
        update();
    }
    QString title() const { return label_->text(); }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        HudCard::paintEvent(event);
        QPainter painter(this);
        const QRectF area(12, chartArea_->y(), width() - 24, chartHeight_);
        paintAreaChart(painter, area, chart_, HudTheme::of(this));
    }

private:
    qreal chartHeight_;
    HudText* label_;
    QWidget* chartArea_;
    AreaChartSpec chart_;
};

namespace {

QString tileDetailViewReplayText(Date date)
{
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(date.timeIntervalSince1970() * 1000));
    const QLocale locale;
    return "Replaying " + locale.toString(when.date(), "d MMM yyyy") + " " + locale.toString(when.time(), QLocale::ShortFormat);
}

// A full-width card around one widget.
HudCard* cardAround(QWidget* inner, QWidget* parent, int spacing = 6)
{
    auto* card = new HudCard(parent);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(card->contentsMargins());
    column->setSpacing(spacing);
    column->addWidget(inner);
    return card;
}

}  // namespace

TileDetailView::TileDetailView(OverviewContext& context, TileReading reading, std::function<void()> close,
                               QWidget* parent)
    : QWidget(parent), context_(context), reading_(std::move(reading)), close_(std::move(close))
{
    setObjectName(QString("tile-") + QString::fromLatin1(rawValue(reading_.kind).data()));
    setFocusPolicy(Qt::StrongFocus);
    auto* outer = new QVBoxLayout(this);
    // The scroll area, and so its bar, stops where the card's corners start
    // to round: the page keeps the corners' height as its top and bottom margin.
    outer->setContentsMargins(12, 12 + cardRadius, 12, 12 + cardRadius);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The page's own background shows through; no style sheet, which would
    // take the scroll bar from the kit's style too.
    scroll_->viewport()->setAutoFillBackground(false);
    halvoraScrollBars(scroll_);
    outer->addWidget(scroll_);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &TileDetailView::close);
}

TileDetailView::~TileDetailView() { setDemand(false); }

void TileDetailView::close()
{
    if (close_) close_();
}

QString TileDetailView::pageTitle() const
{
    if (reading_.kind == TileKind::thermal) {
        const auto& sensors = context_.monitor.hardware().sensors();
        return sensors && !sensors->fans.empty() ? "Thermal & Fans" : "Thermal";
    }
    return QString::fromLatin1(title(reading_.kind).data());
}

QString TileDetailView::liveChartTitle() const { return live_ && !live_->isHidden() ? live_->title() : QString(); }
QString TileDetailView::appsTitle() const { return appsLabel_ ? appsLabel_->text() : QString(); }
bool TileDetailView::showsHistoryCard() const { return history_ && !history_->isHidden(); }
bool TileDetailView::showsLiveChart() const { return live_ && !live_->isHidden(); }
QString TileDetailView::replayLabel() const { return replay_ && !replay_->isHidden() ? replay_->text() : QString(); }

void TileDetailView::setReading(TileReading reading, const TimelineState& state)
{
    reading_ = std::move(reading);
    // The charge cards and the Low Power Mode row come and go with the power reading.
    const bool powerChanged = reading_.kind == TileKind::battery && builtWithPower_ != context_.monitor.power().has_value();
    if (!builtForReplay_ || *builtForReplay_ != state.isReplaying() || powerChanged) rebuild(state);
    refreshSections(state);
}

void TileDetailView::rebuild(const TimelineState& state)
{
    const bool replaying = state.isReplaying();
    builtForReplay_ = replaying;
    // Setting the scroll area's new page below deletes the old one.
    pressureBand_ = nullptr;
    aboutThisMac_ = nullptr;
    breakdownCard_ = nullptr;
    breakdown_ = nullptr;
    explainer_ = nullptr;
    usage_ = nullptr;
    appsLabel_ = nullptr;
    apps_ = nullptr;
    network_ = nullptr;
    lowPower_ = nullptr;
    wakeups_ = nullptr;

    content_ = new QWidget;
    sections_ = new QVBoxLayout(content_);
    sections_->setContentsMargins(18, 18 - cardRadius, 18, 18 - cardRadius);
    sections_->setSpacing(16);

    // Header.
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    auto* back = new HudButton("chevron.left", "Overview", content_);
    back->setObjectName("back");
    back->setToolTip("Back to the Overview (Esc)");
    connect(back, &HudButton::clicked, this, &TileDetailView::close);
    header->addWidget(back);
    header->addStretch(1);
    replay_ = new HudText(QString(), hudFont(HalvoraType::Style::sectionLabel), HudTheme::Role::accent, content_);
    header->addWidget(replay_);
    header->addWidget(new ShareCardMenu(context_, content_));
    sections_->addLayout(header);

    value_ = new DetailValueRow(content_);
    sections_->addWidget(value_);
    live_ = new ChartCard(150, content_);
    sections_->addWidget(live_);
    history_ = new ChartCard(80, content_);
    sections_->addWidget(history_);
    const TileKind kind = reading_.kind;
    if (kind == TileKind::memory) {
        pressureBand_ = new PressureBandStrip(history_);
        history_->addBelow(pressureBand_, 4);
    }

    // The hardware panels describe only the present.
    hardwarePanels_.clear();
    builtWithPower_ = context_.monitor.power().has_value();
    if (!replaying) {
        const HardwarePanelSources sources{context_.monitor,  context_.settings, &context_.navigation,
                                           context_.hardware, context_.fans,     context_.helper};
        for (QWidget* panel : makeHardwarePanels(kind, sources, content_)) {
            hardwarePanels_.push_back(panel);
            sections_->addWidget(panel);
            // Without devices the Bluetooth card takes no room; the page keeps the store reading.
            if (auto* devices = qobject_cast<BluetoothDevicesPanel*>(panel)) {
                BluetoothBatteryStore* store = context_.hardware->bluetooth.get();
                const auto follow = [devices, store] { devices->setVisible(!store->devices().empty()); };
                connect(store, &BluetoothBatteryStore::devicesChanged, devices, follow);
                follow();
            }
        }
    }

    if (!replaying) {
        breakdown_ = new BreakdownGrid;
        breakdownCard_ = cardAround(breakdown_, content_);
        sections_->addWidget(breakdownCard_);
        if (kind == TileKind::cpu || kind == TileKind::memory) {
            explainer_ = new ExplainerPanel(kind == TileKind::cpu ? ExplainerPanel::Kind::cpu : ExplainerPanel::Kind::memory,
                                            context_.monitor, context_.settings, content_);
            sections_->addWidget(explainer_);
        }
    }

    // The apps card.
    const bool usagePanel = !replaying && (kind == TileKind::cpu || kind == TileKind::memory || kind == TileKind::battery);
    if (usagePanel) {
        usage_ = new UsingTheMostPanel(context_,
                                       kind == TileKind::cpu      ? UsageKind::cpu
                                       : kind == TileKind::memory ? UsageKind::memory
                                                                  : UsageKind::energy,
                                       6);
        sections_->addWidget(cardAround(usage_, content_));
    } else {
        auto* inner = new QWidget;
        auto* column = new QVBoxLayout(inner);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);
        const auto list = [&](const char* title, MenuBarMetric metric) {
            appsLabel_ = hudLabel(title, inner);
            column->addWidget(appsLabel_);
            apps_ = new AppsBehindList(context_, metric, 6, inner);
            column->addWidget(apps_);
        };
        switch (kind) {
        case TileKind::cpu: list("Busiest apps then", MenuBarMetric::cpu); break;
        case TileKind::memory: list("Largest apps then", MenuBarMetric::memory); break;
        case TileKind::disk:
            list(replaying ? "Heaviest disk users then" : "Apps behind this number", MenuBarMetric::disk);
            break;
        case TileKind::network: {
            // The network section's own list, with its way into that section;
            // the replayed moment is the Overview's.
            OverviewContext* context = &context_;
            network_ = new NetworkTileContributors(context_.monitor, &context_.timeline, context_.navigation,
                                                   [context] { return context->state().replayMoment; }, inner);
            column->addWidget(network_);
            break;
        }
        case TileKind::gpu: {
            appsLabel_ = hudLabel("Per-app GPU", inner);
            column->addWidget(appsLabel_);
            auto* text = new HudText("macOS doesn't report GPU time per process without elevated privileges.",
                                     hudFont(HalvoraType::Style::callout), HudTheme::Role::textSecondary, inner);
            text->setWraps(true);
            column->addWidget(text);
            break;
        }
        case TileKind::thermal: list("Hottest apps (by CPU)", MenuBarMetric::cpu); break;
        case TileKind::battery: list("Most energy (est.)", MenuBarMetric::battery); break;
        }
        sections_->addWidget(cardAround(inner, content_));
    }

    if (kind == TileKind::battery && !replaying) {
        if (context_.monitor.power()) {
            lowPower_ = new LowPowerModeRow(LowPowerModeRow::systemLowPowerMode(), content_);
            sections_->addWidget(lowPower_);
        }
        wakeups_ = new BackgroundWakeupsPanel(context_, 5, {}, content_);
        sections_->addWidget(wakeups_);
    }
    if (kind == TileKind::cpu && !replaying) {
        // Created closed each time the page is built; it keeps its own width.
        aboutThisMac_ = new AboutThisMacDisclosure(false, content_);
        sections_->addWidget(aboutThisMac_, 0, Qt::AlignLeft);
    }
    sections_->addStretch(1);
    scroll_->setWidget(content_);
    content_->setAutoFillBackground(false);
    setDemand(isVisible());
}

void TileDetailView::refreshSections(const TimelineState& state)
{
    const bool replaying = state.isReplaying();
    replay_->setVisible(replaying && state.replayDate);
    if (replaying && state.replayDate) replay_->setText(tileDetailViewReplayText(*state.replayDate));
    value_->set(reading_, pageTitle());

    const QColor level = HudTheme::of(this).levelColor(reading_.level);
    live_->setVisible(!reading_.history.empty());
    live_->set(replaying ? "Leading up to this moment" : QString::fromStdString(chartLengthLabel(context_.monitor)),
               AreaChartSpec{reading_.history, reading_.maxValue, reading_.floor, level,
                             chartCapacity(context_.monitor), 2, true, reading_.secondary});
    const TimelineSeries series = timelineSeries(reading_.kind, state);
    history_->setVisible(!series.values.empty());
    history_->set(QString("History \u00B7 ") + QString::fromLatin1(label(state.zoom).data()),
                  AreaChartSpec{series.values, series.maxValue, reading_.floor, level, std::nullopt, 1.2, true,
                                series.secondary});
    if (pressureBand_) pressureBand_->setWindow(state.series, state.zoom, state.windowStart());

    if (breakdown_) {
        auto items = breakdownItems(reading_.kind, context_.monitor, replaying);
        breakdownCard_->setVisible(!items.empty());
        breakdown_->setItems(std::move(items));
    }
    if (explainer_) explainer_->refresh();
    if (usage_) usage_->refresh();
    if (apps_) apps_->refresh(state);
    if (wakeups_) wakeups_->refresh();
}

void TileDetailView::setDemand(bool active)
{
    const bool battery = reading_.kind == TileKind::battery && context_.monitor.power();
    SamplerDemandBoard::shared().set(active && battery ? std::optional<SamplerDemand>(SamplerDemand::battery()) : std::nullopt,
                                     demandToken_);
    // The battery page keeps the Bluetooth batteries fresh while it shows the present.
    BluetoothBatteryStore* bluetooth = context_.hardware ? context_.hardware->bluetooth.get() : nullptr;
    const bool viewing = active && bluetooth && reading_.kind == TileKind::battery && builtForReplay_ == false;
    if (viewing == viewingBluetooth_) return;
    viewingBluetooth_ = viewing;
    if (viewing) bluetooth->addViewer();
    else bluetooth->removeViewer();
}

void TileDetailView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    setDemand(true);
}

void TileDetailView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    setDemand(false);
}

void TileDetailView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const HudTheme theme = HudTheme::of(this);
    painter.fillRect(rect(), theme.background);
    const QRectF card = QRectF(rect()).adjusted(12, 12, -12, -12);
    paintCard(painter, card, cardRadius, theme, std::nullopt, false);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(theme.stroke, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), cardRadius - 0.5, cardRadius - 0.5);
}

}  // namespace zentrol
