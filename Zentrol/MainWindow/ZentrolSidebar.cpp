#include "Zentrol/MainWindow/ZentrolSidebar.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>
#include <optional>

#include "Zentrol/Common/TextCache.h"
#include "Zentrol/Live/ProcessMonitor.h"
#include "Zentrol/Live/HardwareStore.h"
#include "Zentrol/Live/TimelineModel.h"
#include "Zentrol/Views/HUDTheme.h"
#include "Zentrol/Views/HUDViews.h"
#include "Zentrol/Views/Localized.h"
#include "Zentrol/Views/TesselGlyph.h"
#include "Zentrol/Views/ViewSymbol.h"
#include "core/status/TileStatus.h"
#include "core/system/ZentrolFormat.h"
#include "halvora/HalvoraContrast.h"
#include "halvora/HalvoraScrollBars.h"
#include "halvora/HalvoraType.h"
#include "Zentrol/Views/ViewReaders.h"

namespace zentrol {

namespace {

QString sectionIcon(ZentrolSection section)
{
    switch (section) {
    case ZentrolSection::overview: return QStringLiteral("square.grid.2x2");
    case ZentrolSection::processes: return QStringLiteral("list.bullet.rectangle");
    case ZentrolSection::timeline: return QStringLiteral("clock.arrow.circlepath");
    case ZentrolSection::ports: return QStringLiteral("point.3.connected.trianglepath.dotted");
    case ZentrolSection::projects: return QStringLiteral("folder.badge.gearshape");
    case ZentrolSection::launchAgents: return QStringLiteral("rocket");
    case ZentrolSection::network: return QStringLiteral("network");
    case ZentrolSection::optimize: return QStringLiteral("wand.and.stars");
    }
    return {};
}

int position(ZentrolSection section)
{
    int i = 1;
    for (ZentrolSection s : EnumCases<ZentrolSection>::all) {
        if (s == section) return i;
        ++i;
    }
    return 1;
}

QColor faded(QColor c, qreal opacity)
{
    c.setAlphaF(static_cast<float>(c.alphaF() * opacity));
    return c;
}

StatusLevel fractionLevel(std::optional<double> fraction, double elevated, double critical)
{
    if (!fraction || !std::isfinite(*fraction)) return StatusLevel::normal;
    if (*fraction >= critical) return StatusLevel::critical;
    if (*fraction >= elevated) return StatusLevel::elevated;
    return StatusLevel::normal;
}

ThermalLevel atLeast(ThermalLevel level, ThermalLevel floor)
{
    return static_cast<int>(level) < static_cast<int>(floor) ? floor : level;
}

// The mascot, the product name, and whether the window shows live data.
class SidebarHeader : public QWidget {
public:
    SidebarHeader(ProcessMonitor& monitor, TimelineModel& timeline, TesselGlyph* glyph, QWidget* parent)
        : QWidget(parent), monitor_(monitor), timeline_(timeline)
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 6, 12, 12);
        row->setSpacing(8);
        row->addWidget(glyph, 0, Qt::AlignVCenter);
        row->addStretch(1);
        setFixedHeight(6 + 34 + 12);
    }

    QString liveText() const { return timeline_.isReplaying() ? localized("Replay") : localized("Live"); }

    // Draws again when what it shows changed (it is read on every tick).
    void refresh()
    {
        const bool replaying = timeline_.isReplaying();
        if (replaying != drawnReplaying_) update();
        drawnReplaying_ = replaying;
        syncLeaf();
    }

    // Follows the guard: the leaf sits right after "Live" or "Replay".
    void syncLeaf()
    {
        leaf_->setReason(monitor_.energyGuardPolicy().reason());
        const QFont name = HalvoraType::spec(HalvoraType::Style::headline).font(1);
        const QFont caption = HalvoraType::spec(HalvoraType::Style::caption).font(1);
        const QString text = liveText();
        // Measured again only when the text or its fonts changed: this runs every tick.
        if (!leafPlace_ || leafPlace_->text != text || leafPlace_->name != name || leafPlace_->caption != caption) {
            const QFontMetricsF captionMetrics(caption);
            const qreal top = 6 + 17 - (QFontMetricsF(name).height() + captionMetrics.height()) / 2;
            const qreal lineY = top + QFontMetricsF(name).height() + captionMetrics.height() / 2;
            const qreal leafX = 12 + 30 + 8 + 5 + 4 + captionMetrics.horizontalAdvance(text) + 4;
            leafPlace_ = LeafPlace{text, name, caption, QRect(qRound(leafX), qRound(lineY - 5), 10, 10)};
        }
        if (leaf_->geometry() != leafPlace_->geometry) leaf_->setGeometry(leafPlace_->geometry);
    }

    EnergyGuardLeaf* leaf() const { return leaf_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const HUDTheme theme = HUDTheme::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal x = 12 + 30 + 8;
        const qreal centre = 6 + 17;
        const QFont name = HalvoraType::spec(HalvoraType::Style::headline).font(1);
        const QFont caption = HalvoraType::spec(HalvoraType::Style::caption).font(1);
        const QFontMetricsF nameMetrics(name);
        const QFontMetricsF captionMetrics(caption);
        const qreal nameHeight = nameMetrics.height();
        const qreal captionHeight = captionMetrics.height();
        const qreal top = centre - (nameHeight + captionHeight) / 2;
        p.setFont(name);
        p.setPen(theme.text());
        p.drawText(QRectF(x, top, width() - x - 8, nameHeight), Qt::AlignLeft | Qt::AlignVCenter, localized("Zentrol"));
        const qreal lineY = top + nameHeight + captionHeight / 2;
        const bool replaying = timeline_.isReplaying();
        drawnReplaying_ = replaying;
        p.setPen(Qt::NoPen);
        p.setBrush(replaying ? theme.levelColor(StatusLevel::elevated) : theme.accent());
        p.drawEllipse(QRectF(x, lineY - 2.5, 5, 5));
        p.setFont(caption);
        p.setPen(theme.textSecondary());
        const QString text = liveText();
        const qreal textX = x + 5 + 4;
        p.drawText(QRectF(textX, lineY - captionHeight / 2, width() - textX - 8, captionHeight),
                   Qt::AlignLeft | Qt::AlignVCenter, text);
    }

private:
    ProcessMonitor& monitor_;
    TimelineModel& timeline_;
    EnergyGuardLeaf* leaf_ = new EnergyGuardLeaf(this);
    bool drawnReplaying_ = false;
    // Where the leaf goes after a text in these fonts.
    struct LeafPlace {
        QString text;
        QFont name, caption;
        QRect geometry;
    };
    std::optional<LeafPlace> leafPlace_;
};

}  // namespace

// --- Energy guard leaf -------------------------------------------------------------

EnergyGuardLeaf::EnergyGuardLeaf(QWidget* parent) : QWidget(parent)
{
    setAccessibleName(localized("Energy saver"));
    hide();
}

void EnergyGuardLeaf::setReason(std::optional<EnergyGuardReason> reason)
{
    // Set on every tick: only a new reason draws again.
    if (reason == reason_ && isVisible() == reason.has_value()) return;
    reason_ = reason;
    const std::string explanation = reason ? reason->explanation() : std::string();
    setToolTip(reason ? localized(explanation) : QString());
    setAccessibleDescription(QString::fromStdString(explanation));
    setVisible(reason.has_value());
    update();
}

void EnergyGuardLeaf::paintEvent(QPaintEvent*)
{
    if (!reason_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A leaf 9 points wide, its stem at the lower left.
    const qreal x = 0.5;
    const qreal y = 5;
    QPainterPath leaf;
    leaf.moveTo(x, y + 4);
    leaf.cubicTo(x, y - 3, x + 5, y - 5, x + 9, y - 5);
    leaf.cubicTo(x + 9, y + 1, x + 5, y + 4, x, y + 4);
    p.setPen(Qt::NoPen);
    p.setBrush(HUDTheme::of(this).levelColor(StatusLevel::normal));
    p.drawPath(leaf);
}

// --- Section row -------------------------------------------------------------------

SidebarSectionRow::SidebarSectionRow(ZentrolSection section, ZentrolNavigation& navigation, QWidget* parent)
    : QAbstractButton(parent), section_(section), navigation_(navigation)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setToolTip(tooltip(section));
    const std::string_view name = title(section);
    setAccessibleName(localized(name));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, &SidebarSectionRow::choose);
    connect(&navigation_, &ZentrolNavigation::sectionChanged, this, qOverload<>(&QWidget::update));
}

QString SidebarSectionRow::tooltip(ZentrolSection section)
{
    return localized(title(section)) + QStringLiteral(" (Ctrl+%1)").arg(position(section));
}

bool SidebarSectionRow::isSelectedRow() const { return navigation_.section() == section_; }

void SidebarSectionRow::setBadge(const QString& badge)
{
    if (badge == badge_) return;
    badge_ = badge;
    update();
}

void SidebarSectionRow::choose()
{
    if (navigation_.section() != section_) navigation_.setSection(section_);
    // Overview always opens without a focused tile, even when already shown.
    if (section_ == ZentrolSection::overview && navigation_.focusedTile()) navigation_.setFocusedTile(std::nullopt);
}

QSize SidebarSectionRow::sizeHint() const { return {ZentrolSidebar::idealWidth - 12, 28}; }

void SidebarSectionRow::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    hovered_ = true;
    update();
}

void SidebarSectionRow::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    hovered_ = false;
    update();
}

void SidebarSectionRow::paintEvent(QPaintEvent*)
{
    const HUDTheme theme = HUDTheme::of(this);
    const bool selected = isSelectedRow();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, width(), height());
    const QColor wash = selected   ? faded(theme.accent(), theme.dark ? 0.16 : 0.11)
                        : hovered_ ? theme.faintFill()
                                   : QColor(Qt::transparent);
    // The texts read on the row's wash over the sidebar.
    const QColor behind = HalvoraContrast::over(theme.sidebar(), wash);
    const auto reads = [&](const QColor& ink, double margin = HalvoraContrast::smallTextMargin) {
        return HalvoraContrast::readable(ink, behind, HalvoraContrast::text * margin);
    };
    if (selected) {
        p.setPen(Qt::NoPen);
        p.setBrush(wash);
        p.drawRoundedRect(box, 7, 7);
        p.setBrush(theme.accent());
        p.drawRoundedRect(QRectF(-1, (height() - 16) / 2.0, 2.5, 16), 1.25, 1.25);
    } else if (hovered_) {
        p.setPen(Qt::NoPen);
        p.setBrush(theme.faintFill());
        p.drawRoundedRect(box, 7, 7);
    }
    const qreal centreY = height() / 2.0;
    ViewSymbol::paint(p, sectionIcon(section_), QRectF(10, centreY - 9, 18, 18), 13,
                      selected ? theme.accent() : theme.textSecondary());
    QFont font = HalvoraType::spec(HalvoraType::Style::body).font(1);
    font.setPixelSize(12);
    font.setWeight(selected ? QFont::DemiBold : QFont::Normal);
    qreal right = width() - 10;
    // The process count changes at most ticks: its figure and the name
    // beside it are drawn from text shaped once.
    TextCache& texts = TextCache::shared();
    if (!badge_.isEmpty()) {
        const QFont badgeFont = theme.numberFont(HalvoraType::Style::caption);
        const qreal w = texts.advance(badgeFont, badge_);
        // Caption digits, the row's smallest type, keep a wider margin.
        p.setPen(reads(theme.textTertiary(), HalvoraContrast::smallTextMargin * 1.1));
        texts.draw(p, QRectF(right - w, 0, w + 1, height()), Qt::AlignRight | Qt::AlignVCenter, badgeFont, badge_,
                   Qt::ElideNone);
        right -= w + 4;
    }
    const qreal textX = 10 + 18 + 9;
    p.setPen(reads(selected ? theme.text() : theme.textSecondary()));
    texts.draw(p, QRectF(textX, 0, right - textX, height()), Qt::AlignLeft | Qt::AlignVCenter, font,
               localized(title(section_)), Qt::ElideRight);
}

// --- Sidebar -----------------------------------------------------------------------

ZentrolSidebar::ZentrolSidebar(ProcessMonitor& monitor, ZentrolNavigation& navigation, TimelineModel& timeline,
                               QWidget* parent)
    : QWidget(parent), monitor_(monitor), navigation_(navigation), timeline_(timeline)
{
    setMinimumWidth(minimumWidth);
    setMaximumWidth(maximumWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    glyph_ = new TesselGlyph(ThermalLevel::nominal, 30);
    header_ = new SidebarHeader(monitor_, timeline_, glyph_, this);
    column->addWidget(header_);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    halvoraScrollBars(scroll);
    auto* list = new QWidget;
    list->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(6, 0, 6, 8);
    rows->setSpacing(4);
    for (ZentrolSection section : EnumCases<ZentrolSection>::all) {
        auto* row = new SidebarSectionRow(section, navigation_, list);
        row->setFixedHeight(28);
        rows_.push_back(row);
        rows->addWidget(row);
    }
    rows->addStretch(1);
    scroll->setWidget(list);
    // The scroll area paints its content's background; the column's own shows through instead.
    list->setAutoFillBackground(false);
    scroll->setAutoFillBackground(false);
    column->addWidget(scroll, 1);

    auto* card = new HUDPanel(true, 10, this);
    auto* cardRows = new QVBoxLayout(card);
    cardRows->setContentsMargins(12, 12, 12, 12);
    cardRows->setSpacing(6);
    for (const char* name : {"CPU", "MEM", "GPU"}) {
        auto* line = new QHBoxLayout;
        line->setSpacing(6);
        line->addWidget(new HUDLabel(QString::fromLatin1(name)));
        line->addStretch(1);
        auto* mark = new HUDStatusMark(StatusLevel::normal, 6);
        auto* value = new HUDNumber(QStringLiteral("—"), HalvoraType::Style::headline);
        line->addWidget(mark, 0, Qt::AlignVCenter);
        line->addWidget(value, 0, Qt::AlignVCenter);
        cardRows->addLayout(line);
        readoutViews_.emplace_back(mark, value);
    }
    auto* cardHolder = new QVBoxLayout;
    cardHolder->setContentsMargins(10, 10, 10, 10);
    cardHolder->addWidget(card);
    column->addLayout(cardHolder);

    refreshOnScreen(this, &monitor_, &ProcessMonitor::tickApplied, [this] { refresh(); });
    connect(&timeline_, &TimelineModel::replayDateChanged, this, &ZentrolSidebar::refresh);
    connect(&monitor_.hardware(), &HardwareStore::healthChanged, this, &ZentrolSidebar::refresh);
    refresh();
}

void ZentrolSidebar::setUnseenAlerts(std::function<int64_t()> count)
{
    unseenAlerts_ = std::move(count);
    refresh();
}

SidebarSectionRow* ZentrolSidebar::row(ZentrolSection section) const
{
    for (SidebarSectionRow* r : rows_)
        if (r->section() == section) return r;
    return nullptr;
}

ThermalLevel ZentrolSidebar::mascotLevel() const
{
    // A replayed moment without its recorded sample counts as calm: the live
    // thermal state without a raise.
    if (timeline_.isReplaying()) return monitor_.thermal();
    ThermalLevel level = monitor_.thermal();
    switch (monitor_.hardware().health().level) {
    case StatusLevel::normal: break;
    case StatusLevel::elevated: level = atLeast(level, ThermalLevel::fair); break;
    case StatusLevel::critical: level = atLeast(level, ThermalLevel::serious); break;
    }
    return level;
}

QString ZentrolSidebar::liveText() const { return static_cast<SidebarHeader*>(header_)->liveText(); }

EnergyGuardLeaf* ZentrolSidebar::energyGuardLeaf() const { return static_cast<SidebarHeader*>(header_)->leaf(); }

std::vector<ZentrolSidebar::Readout> ZentrolSidebar::readouts(const ProcessMonitor& monitor)
{
    std::optional<double> cpu;
    if (monitor.systemCPU()) cpu = std::min(1.0, monitor.systemCPU()->user + monitor.systemCPU()->system);
    std::optional<double> memory;
    if (monitor.memory()) memory = monitor.memory()->usedFraction();
    const std::optional<double> gpu = monitor.gpu();
    auto text = [](std::optional<double> f) { return QString::fromStdString(ZentrolFormat::optionalPercent(f)); };
    return {
        {QStringLiteral("CPU"), text(cpu), fractionLevel(cpu, 0.60, 0.85)},
        {QStringLiteral("MEM"), text(memory), TileStatus::memoryLevel(memory, monitor.pressure())},
        {QStringLiteral("GPU"), text(gpu), fractionLevel(gpu, 0.70, 0.90)},
    };
}

std::vector<ZentrolSidebar::Readout> ZentrolSidebar::readouts() const { return readouts(monitor_); }

void ZentrolSidebar::refresh()
{
    glyph_->setThermal(mascotLevel());
    static_cast<SidebarHeader*>(header_)->refresh();
    const size_t count = monitor_.rows().size();
    row(ZentrolSection::processes)->setBadge(count ? QString::number(count) : QString());
    const int64_t unseen = unseenAlerts_ ? unseenAlerts_() : 0;
    row(ZentrolSection::timeline)->setBadge(unseen >= 1 ? QString::number(unseen) : QString());
    const std::vector<Readout> values = readouts();
    for (size_t i = 0; i < values.size() && i < readoutViews_.size(); ++i) {
        readoutViews_[i].first->setLevel(values[i].level);
        readoutViews_[i].second->setText(values[i].value);
    }
}

void ZentrolSidebar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), HUDTheme::of(this).sidebar());
}

}  // namespace zentrol
