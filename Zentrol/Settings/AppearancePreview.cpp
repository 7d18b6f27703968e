#include "Zentrol/Settings/AppearancePreview.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>
#include <iterator>

#include "Zentrol/Live/ProcessMonitor.h"
#include "Zentrol/Overview/OverviewTile.h"
#include "Zentrol/Overview/TileReading.h"
#include "halvora/HalvoraContrast.h"
#include "halvora/HalvoraEnvironment.h"
#include "halvora/HalvoraLabel.h"
#include "halvora/HalvoraSymbol.h"
#include "halvora/HalvoraType.h"
#include "Zentrol/Views/ViewReaders.h"

namespace zentrol {

namespace {

struct LevelItem {
    StatusLevel level;
    const char* symbol;
    const char* label;
};
constexpr LevelItem levelItems[] = {
    {StatusLevel::normal, "circle.fill", "Normal"},
    {StatusLevel::elevated, "triangle.fill", "Elevated"},
    {StatusLevel::critical, "exclamationmark.octagon.fill", "High"},
};

constexpr qreal symbolSide = 13;
constexpr qreal pairGap = 5;
constexpr qreal itemGap = 14;
constexpr qreal margin = 8;

QFont labelFont() { return HalvoraType::font(HalvoraType::Style::footnote); }

}  // namespace

// --- Palette preview ---------------------------------------------------------

PalettePreview::PalettePreview(HUDPalette palette, QWidget* parent) : QWidget(parent), palette_(palette)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Status colours preview"));
}

void PalettePreview::setPalette(HUDPalette palette)
{
    if (palette == palette_) return;
    palette_ = palette;
    update();
}

HUDTheme PalettePreview::theme() const
{
    // Only the palette, the scheme, the contrast and the kit's theme count.
    HUDTheme here = HUDTheme::of(this);
    HUDTheme theme;
    theme.dark = here.dark;
    theme.increasedContrast = here.increasedContrast;
    theme.themePalette = here.themePalette;
    theme.palette = palette_;
    theme.density = HUDDensity::regular;
    return theme;
}

QSize PalettePreview::sizeHint() const
{
    const QFontMetricsF metrics(labelFont());
    qreal width = 2 * margin;
    for (const LevelItem& item : levelItems)
        width += symbolSide + pairGap + metrics.horizontalAdvance(QString::fromLatin1(item.label));
    width += itemGap * (std::size(levelItems) - 1);
    const qreal height = std::max(symbolSide, metrics.height()) + 2 * margin;
    return {static_cast<int>(std::ceil(width)) + 1, static_cast<int>(std::ceil(height))};
}

void PalettePreview::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const HUDTheme t = theme();
    p.setPen(Qt::NoPen);
    p.setBrush(t.surface());
    p.drawRoundedRect(QRectF(rect()), 8, 8);

    const QFont font = labelFont();
    const QFontMetricsF metrics(font);
    const qreal mid = height() / 2.0;
    qreal x = margin;
    p.setFont(font);
    for (const LevelItem& item : levelItems) {
        HalvoraSymbol::paint(p, QString::fromLatin1(item.symbol),
                             QRectF(x, mid - symbolSide / 2, symbolSide, symbolSide), 10, t.levelColor(item.level));
        x += symbolSide + pairGap;
        const QString label = QString::fromLatin1(item.label);
        const qreal w = metrics.horizontalAdvance(label);
        p.setPen(t.text());
        p.drawText(QRectF(x, 0, w + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, label);
        x += w + itemGap;
    }
}

// --- Radio group -------------------------------------------------------------

SettingsRadio::SettingsRadio(const QString& title, QWidget* parent) : QAbstractButton(parent)
{
    setText(title);
    setCheckable(true);
    setAutoExclusive(true);
    setFocusPolicy(Qt::StrongFocus);
    setFont(HalvoraType::font(HalvoraType::Style::body));
    setAccessibleName(title);
}

QSize SettingsRadio::sizeHint() const
{
    const QFontMetricsF metrics(font());
    return {static_cast<int>(std::ceil(16 + 7 + metrics.horizontalAdvance(text()))) + 2,
            static_cast<int>(std::max<qreal>(22, std::ceil(metrics.height()) + 4))};
}

void SettingsRadio::enterEvent(QEnterEvent* event)
{
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SettingsRadio::leaveEvent(QEvent* event)
{
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void SettingsRadio::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const HalvoraEnvironment env = HalvoraEnvironment::of(this);
    const bool dark = env.isDark();
    if (!isEnabled()) p.setOpacity(0.45);
    const QRectF ring(1, height() / 2.0 - 8, 16, 16);
    if (isChecked()) {
        p.setPen(Qt::NoPen);
        p.setBrush(env.tintColor());
        p.drawEllipse(ring);
        p.setBrush(Qt::white);
        p.drawEllipse(ring.center(), 3.2, 3.2);
    } else {
        // Empty, the ring still reads on the card (3:1), a little stronger under the pointer.
        p.setPen(QPen(HalvoraContrast::controlEdge(this, hovered_ ? 0.5 : 0.35), 1));
        p.setBrush(dark ? QColor(255, 255, 255, 20) : QColor(255, 255, 255));
        p.drawEllipse(ring.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    if (hasFocus()) {
        p.setPen(QPen(env.tintColor(), 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(ring.adjusted(-2, -2, 2, 2));
    }
    p.setPen(HalvoraLabel::toneColor(HalvoraLabel::Tone::primary, env));
    p.setFont(font());
    p.drawText(QRectF(ring.right() + 7, 0, width() - ring.right() - 7, height()), Qt::AlignLeft | Qt::AlignVCenter,
               text());
}

SettingsRadioGroup::SettingsRadioGroup(QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SettingsRadioGroup::addChoice(const QString& title, const QVariant& value)
{
    auto* radio = new SettingsRadio(title, this);
    layout()->addWidget(radio);
    choices_.emplace_back(radio, value);
    connect(radio, &QAbstractButton::clicked, this, [this, value] { emit chosen(value); });
}

void SettingsRadioGroup::showValue(const QVariant& value)
{
    for (auto& [radio, v] : choices_) {
        const QSignalBlocker block(radio);
        if (v == value) radio->setChecked(true);
    }
}

QVariant SettingsRadioGroup::value() const
{
    for (const auto& [radio, v] : choices_)
        if (radio->isChecked()) return v;
    return {};
}

// --- Preview tiles -----------------------------------------------------------

AppearancePreviewTiles::AppearancePreviewTiles(ProcessMonitor& monitor, QWidget* parent)
    : QWidget(parent), monitor_(monitor)
{
    setAccessibleName(QStringLiteral("Preview"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(8);
    for (TileKind kind : {TileKind::cpu, TileKind::network}) {
        auto* tile = new OverviewTile(TileReading::live(kind, monitor_), chartCapacity(monitor_), this);
        // A sample of the look: not a way into the tile's detail.
        tile->setCursor(Qt::ArrowCursor);
        tile->setFocusPolicy(Qt::NoFocus);
        tile->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(tile, 1, Qt::AlignVCenter);
        tiles_.push_back(tile);
    }
    refreshOnScreen(this, &monitor_, &ProcessMonitor::tickApplied, [this] { refresh(); });
    // Units and the number font change the readings' text, not just their look.
    connect(static_cast<HalvoraEnvironmentNotifier*>(HalvoraEnvironment::notifier()),
            &HalvoraEnvironmentNotifier::changed, this, &AppearancePreviewTiles::refresh);
}

void AppearancePreviewTiles::refresh()
{
    const int64_t capacity = chartCapacity(monitor_);
    for (OverviewTile* tile : tiles_) tile->setReading(TileReading::live(tile->reading().kind, monitor_), capacity);
    updateGeometry();
    update();
}

void AppearancePreviewTiles::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange) refresh();
}

void AppearancePreviewTiles::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const HUDTheme theme = HUDTheme::of(this);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    p.fillPath(shape, theme.background());
    p.setPen(QPen(theme.stroke(), 1));
    p.drawPath(shape);
}

}  // namespace zentrol
