#include "Zentrol/Overview/ShareCard.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>

#include <cmath>
#include <fstream>

#include "Zentrol/Views/SignalConfirmation.h"
#include "Zentrol/Live/ProcessMonitor.h"
#include "Zentrol/Overview/OverviewContext.h"
#include "Zentrol/Overview/TileReading.h"
#include "core/common/Numeric.h"
#include "core/common/ZonedCalendar.h"
#include "core/status/Contributors.h"
#include "core/status/MetricBar.h"
#include "core/system/ZentrolFormat.h"
#include "halvora/HalvoraEnvironment.h"
#include "zentrol/platform/SettingsStore.h"

namespace zentrol {
namespace {

QString stampText(Date date)
{
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(date.timeIntervalSince1970() * 1000));
    const QLocale locale;
    return locale.toString(when.date(), "d MMM yyyy") + ", " + locale.toString(when.time(), QLocale::ShortFormat);
}

double clampedFraction(double value, double max)
{
    const double f = MetricBar::fraction(value, max);
    return std::isfinite(f) ? std::clamp(f, 0.0, 1.0) : 0.0;
}

uint64_t physicalMemory()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long size = ::sysconf(_SC_PAGESIZE);
    return pages > 0 && size > 0 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(size) : 0;
}

}  // namespace

// --- Content -------------------------------------------------------------------------

const std::optional<std::string>& ShareCardSource::cpuBrandString()
{
    static const std::optional<std::string> brand = []() -> std::optional<std::string> {
        std::ifstream cpuinfo("/proc/cpuinfo");
        std::string line;
        while (std::getline(cpuinfo, line)) {
            if (!line.starts_with("model name")) continue;
            const auto colon = line.find(':');
            if (colon == std::string::npos) continue;
            auto name = line.substr(colon + 1);
            while (!name.empty() && name.front() == ' ') name.erase(name.begin());
            if (!name.empty()) return name;
        }
        return std::nullopt;
    }();
    return brand;
}

std::string ShareCardSource::machineLine(uint64_t memoryBytes, const std::optional<std::string>& chip)
{
    const double gib = static_cast<double>(memoryBytes) / 1073741824.0;
    const std::string memory = std::to_string(Numeric::saturatingInt64(Numeric::nearest(gib))) + " GB";
    return chip ? *chip + " \u00B7 " + memory : memory;
}

std::string ShareCardSource::machineLine() { return machineLine(physicalMemory(), cpuBrandString()); }

ThermalLevel ShareCardSource::cardThermal(ThermalLevel base, StatusLevel level)
{
    return static_cast<ThermalLevel>(std::max(static_cast<int>(base), static_cast<int>(level)));
}

std::vector<ShareCardApp> ShareCardSource::apps(const ProcessMonitor& monitor, const TimelineState& state)
{
    std::vector<ShareCardApp> apps;
    if (state.isReplaying()) {
        if (!state.replayMoment || !state.replayMoment->offenders) return apps;
        auto entries = state.replayMoment->offenders->offenders;
        std::stable_sort(entries.begin(), entries.end(),
                         [](const auto& a, const auto& b) { return a.cpuPercent > b.cpuPercent; });
        if (entries.empty()) return apps;
        const double max = std::max(static_cast<double>(entries.front().cpuPercent), 1e-9);
        for (size_t i = 0; i < entries.size() && i < ShareCardContent::maxApps; ++i) {
            const double cpu = entries[i].cpuPercent;
            apps.emplace_back(entries[i].name, ZentrolFormat::cpuPercent(cpu) + "% CPU", clampedFraction(cpu, max));
        }
        return apps;
    }
    const auto top = Contributors::top(MenuBarMetric::cpu, groupedRows(monitor), ShareCardContent::maxApps);
    if (top.empty()) return apps;
    const double max = std::max(top.front().cpuPercent.value_or(1), 1e-9);
    for (const auto& row : top) {
        const double cpu = row.cpuPercent.value_or(0);
        apps.emplace_back(row.sample.name, ZentrolFormat::cpuPercent(cpu) + "% CPU", clampedFraction(cpu, max));
    }
    return apps;
}

ShareCardContent ShareCardSource::content(const ProcessMonitor& monitor, const TimelineState& state)
{
    const HealthDiagnosis health = healthLine(monitor, state);
    std::vector<ShareCardContent::TileCandidate> candidates;
    for (const auto& reading : TileReading::readings(monitor, state))
        candidates.push_back({reading.kind,
                              ShareCardTile{std::string(title(reading.kind)), reading.value, reading.unit, reading.detail,
                                            reading.level},
                              reading.available});
    const bool replaying = state.isReplaying();
    const Date date = replaying ? *state.replayDate : monitor.lastUpdated().value_or(monitor.clock().now());
    ThermalLevel base = monitor.thermal();
    if (replaying)
        base = state.replayMoment && state.replayMoment->sample ? state.replayMoment->sample->thermalLevel()
                                                                : ThermalLevel::nominal;
    std::string stamp = stampText(date).toStdString();
    if (replaying) stamp = "Replay \u00B7 " + stamp;
    return ShareCardContent(machineLine(), health.sentence, health.level, cardThermal(base, health.level),
                            ShareCardContent::selectTiles(candidates), apps(monitor, state), stamp, replaying);
}

// --- The card ------------------------------------------------------------------------

void paintShareCard(QPainter& painter, const ShareCardContent& content, ShareCardBackground background,
                    const HudTheme& theme)
{
    const qreal W = ShareCardContent::imageWidth;
    const qreal H = ShareCardContent::imageHeight;
    const qreal pad = 44;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (background != ShareCardBackground::transparent) painter.fillRect(QRectF(0, 0, W, H), theme.background);
    const qreal contentWidth = W - 2 * pad;
    qreal y = pad;

    // Header: glyph, name and machine, stamp at the trailing edge.
    paintTesselGlyph(painter, QRectF(pad, y, 58, 58), content.thermal, theme);
    const QFont name = hudFont(HalvoraType::Style::title);
    HalvoraTypeSpec machineSpec;
    machineSpec.size = 15;
    machineSpec.weight = HalvoraFontWeight::medium;
    machineSpec.lineHeight = 20;
    const QFont machine = hudFont(machineSpec);
    const qreal nameHeight = QFontMetricsF(name, painter.device()).height();
    const qreal machineHeight = QFontMetricsF(machine, painter.device()).height();
    const qreal textTop = y + (58 - nameHeight - 4 - machineHeight) / 2;
    const QFont stampFont = hudFont(HalvoraType::Style::headline);
    const QString stamp = QString::fromStdString(content.stamp);
    const qreal stampWidth = QFontMetricsF(stampFont, painter.device()).horizontalAdvance(stamp) + 1;
    const qreal stampLeft = W - pad - stampWidth;
    paintElided(painter, QRectF(pad + 58 + 16, textTop, stampLeft - 14 - 16 - pad - 74, nameHeight), "Zentrol", name,
                theme.text);
    paintElided(painter, QRectF(pad + 58 + 16, textTop + nameHeight + 4, stampLeft - 14 - 16 - pad - 74, machineHeight),
                QString::fromStdString(content.machine), machine, theme.textSecondary);
    painter.setPen(Qt::NoPen);
    painter.setBrush(content.isReplay ? theme.levelColor(StatusLevel::elevated) : theme.accent);
    painter.drawEllipse(QPointF(stampLeft - 6 - 4, y + 29), 4, 4);
    paintElided(painter, QRectF(stampLeft, y, stampWidth, 58), stamp, stampFont, theme.textSecondary);
    y += 58 + 22;

    // Sentence: one line, scaled down to 60 % before it is cut.
    HalvoraTypeSpec sentenceSpec{32, HalvoraFontWeight::semibold, HalvoraFontDesign::standard, 38, -0.6, false};
    const QString sentence = QString::fromStdString(content.sentence);
    const qreal sentenceRoom = contentWidth - 16 - 12;
    qreal scale = 1;
    while (scale > 0.6 && QFontMetricsF(hudFont(sentenceSpec.scaled(scale)), painter.device()).horizontalAdvance(sentence) > sentenceRoom)
        scale -= 0.02;
    const QFont sentenceFont = hudFont(sentenceSpec.scaled(std::max(scale, 0.6)));
    const qreal sentenceHeight = 38;
    paintStatusMark(painter, QPointF(pad + 8, y + sentenceHeight / 2), 16, content.level, theme);
    paintElided(painter, QRectF(pad + 28, y, sentenceRoom, sentenceHeight), sentence, sentenceFont, theme.text);
    y += sentenceHeight + 22;

    // Tiles: one row, 158 pt high, sharing the width.
    const size_t n = content.tiles.size();
    if (n > 0) {
        const qreal tileWidth = (contentWidth - 16 * static_cast<qreal>(n - 1)) / static_cast<qreal>(n);
        for (size_t i = 0; i < n; ++i) {
            const auto& tile = content.tiles[i];
            const QRectF r(pad + static_cast<qreal>(i) * (tileWidth + 16), y, tileWidth, 158);
            paintCard(painter, r, 16, theme);
            if (tile.level != StatusLevel::normal) {
                QPainterPath bar;
                bar.addRoundedRect(QRectF(r.left() + 16, r.top(), r.width() - 32, 3), 1.5, 1.5);
                painter.fillPath(bar, theme.levelColor(tile.level));
            }
            const QRectF inner = r.adjusted(16, 16, -16, -16);
            const QFont head = hudFont(HalvoraType::Style::headline);
            const qreal headHeight = QFontMetricsF(head, painter.device()).height();
            paintElided(painter, QRectF(inner.left(), inner.top(), inner.width() - 20, headHeight),
                        QString::fromStdString(tile.title), head, theme.textSecondary);
            paintStatusMark(painter, QPointF(inner.right() - 5, inner.top() + headHeight / 2), 10, tile.level, theme);
            // The value: 56 pt up to six characters, 40 pt from seven, shrunk to half before it is cut.
            const QString value = QString::fromStdString(tile.value);
            const QString unit = QString::fromStdString(tile.unit);
            const QFont unitFont = hudNumberFont(HalvoraType::Style::title);
            const qreal unitWidth = unit.isEmpty() ? 0 : QFontMetricsF(unitFont, painter.device()).horizontalAdvance(unit) + 4;
            const qreal base = value.size() <= 6 ? 56 : 40;
            qreal size = base;
            while (size > base * 0.5 && QFontMetricsF(hudNumeralFont(size), painter.device()).horizontalAdvance(value) > inner.width() - unitWidth)
                size -= 1;
            const QFont valueFont = hudNumeralFont(size);
            const qreal baseline = inner.top() + headHeight + 8 + QFontMetricsF(hudNumeralFont(base), painter.device()).ascent();
            painter.setFont(valueFont);
            painter.setPen(theme.text);
            const QString shown = QFontMetricsF(valueFont, painter.device()).elidedText(value, Qt::ElideRight, inner.width() - unitWidth);
            painter.drawText(QPointF(inner.left(), baseline), shown);
            if (!unit.isEmpty()) {
                painter.setFont(unitFont);
                painter.setPen(theme.textSecondary);
                painter.drawText(QPointF(inner.left() + QFontMetricsF(valueFont, painter.device()).horizontalAdvance(shown) + 4, baseline), unit);
            }
            const QFont body = hudFont(HalvoraType::Style::body);
            const qreal bodyHeight = QFontMetricsF(body, painter.device()).height();
            paintElided(painter, QRectF(inner.left(), inner.bottom() - bodyHeight, inner.width(), bodyHeight),
                        QString::fromStdString(tile.detail), body, theme.textSecondary);
        }
    }
    y += 158 + 22;

    // Apps.
    const QFont heading = hudFont(HalvoraType::Style::headline);
    const qreal headingHeight = QFontMetricsF(heading, painter.device()).height();
    paintElided(painter, QRectF(pad, y, contentWidth, headingHeight), content.isReplay ? "Busiest apps then" : "Busiest apps",
                heading, theme.textSecondary);
    y += headingHeight + 4 + 4;
    HalvoraTypeSpec appSpec;
    appSpec.size = 15;
    appSpec.lineHeight = 20;
    if (content.apps.empty()) {
        paintElided(painter, QRectF(pad, y, contentWidth, 20), "Nothing busy.", hudFont(appSpec), theme.textSecondary);
    }
    const QFont appName = hudFont(appSpec.withWeight(HalvoraFontWeight::medium));
    const QFont appValue = hudNumberFont(HalvoraType::Style::title3, HalvoraFontWeight::medium);
    for (const auto& app : content.apps) {
        const QRectF row(pad, y, contentWidth, 25);
        if (app.fraction > 0) {
            QColor bar = theme.accent;
            bar.setAlphaF(theme.dark ? 0.2f : 0.14f);
            QPainterPath path;
            path.addRoundedRect(QRectF(row.left(), row.top(), row.width() * app.fraction, row.height()), 5, 5);
            painter.fillPath(path, bar);
        }
        const QString value = QString::fromStdString(app.value);
        const qreal valueWidth = QFontMetricsF(appValue, painter.device()).horizontalAdvance(value) + 1;
        paintElided(painter, QRectF(row.right() - 10 - valueWidth, row.top(), valueWidth, row.height()), value, appValue,
                    theme.text);
        paintElided(painter, QRectF(row.left() + 10, row.top(), row.width() - 20 - valueWidth - 8, row.height()),
                    QString::fromStdString(app.name), appName, theme.text);
        y += 25 + 4;
    }
    painter.restore();
}

// --- Export --------------------------------------------------------------------------

ShareCardBackground ShareCardExport::storedBackground(const SettingsStore& settings)
{
    return ShareCardBackgroundSetting::fromStored(settings.stringValue(ShareCardBackgroundSetting::defaultsKey));
}

HudTheme ShareCardExport::theme(ShareCardBackground background, bool appIsDark)
{
    switch (background) {
    case ShareCardBackground::dark: return HudTheme::forScheme(true);
    case ShareCardBackground::light: return HudTheme::forScheme(false);
    case ShareCardBackground::transparent: return HudTheme::forScheme(appIsDark);
    }
    return HudTheme::forScheme(true);
}

QImage ShareCardExport::image(const ShareCardContent& content, ShareCardBackground background, bool appIsDark)
{
    const qreal scale = ShareCardContent::renderScale;
    const bool transparent = background == ShareCardBackground::transparent;
    QImage image(static_cast<int>(ShareCardContent::imageWidth * scale), static_cast<int>(ShareCardContent::imageHeight * scale),
                 transparent ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (image.isNull()) return image;
    image.fill(transparent ? QColor(Qt::transparent) : theme(background, appIsDark).background);
    // Drawn at 72 dots per inch, so a point of type is a point of the card...
    const auto setDPI = [&image](double dpi) {
        const int dotsPerMeter = static_cast<int>(std::lround(dpi / 0.0254));
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
    };
    setDPI(72);
    QPainter painter(&image);
    painter.scale(scale, scale);
    paintShareCard(painter, content, background, theme(background, appIsDark));
    painter.end();
    // ...and recorded at 144, so the image says it is 1200 × 630 points.
    setDPI(144);
    return image;
}

std::optional<QByteArray> ShareCardExport::pngData(const QImage& image)
{
    if (image.isNull()) return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) return std::nullopt;
    return bytes;
}

std::string ShareCardExport::defaultFileName(Date date)
{
    return ShareCardContent::fileName(date, ZonedCalendar::currentTimeZoneID());
}

std::optional<std::string> ShareCardExport::write(const QByteArray& png, const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return file.errorString().toStdString();
    if (file.write(png) != png.size()) {
        const auto error = file.errorString().toStdString();
        file.cancelWriting();
        return error;
    }
    if (!file.commit()) return file.errorString().toStdString();
    return std::nullopt;
}

namespace {

std::optional<QByteArray> renderNow(OverviewContext& context)
{
    const auto content = ShareCardSource::content(context.monitor, context.state());
    const bool dark = HalvoraEnvironment::process().isDark();
    return ShareCardExport::pngData(ShareCardExport::image(content, ShareCardExport::storedBackground(context.settings), dark));
}

}  // namespace

void ShareCardExport::save(OverviewContext& context, QWidget* parent)
{
    // Encoded now: what is saved is the state at the click.
    const auto png = renderNow(context);
    if (!png) {
        QApplication::beep();
        return;
    }
    auto* dialog = new QFileDialog(parent, "Save Image");
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setNameFilter("PNG image (*.png)");
    dialog->setDefaultSuffix("png");
    dialog->selectFile(QString::fromStdString(defaultFileName(context.monitor.clock().now())));
    dialog->setOption(QFileDialog::ShowDirsOnly, false);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [dialog, bytes = *png](const QString& path) {
        if (path.isEmpty()) return;
        if (auto error = write(bytes, path))
            ConfirmationAlert::openNotice("Couldn't save the image", QString::fromStdString(*error), dialog->parentWidget());
    });
    dialog->open();
}

void ShareCardExport::copy(OverviewContext& context)
{
    const auto png = renderNow(context);
    if (!png) {
        QApplication::beep();
        return;
    }
    auto* data = new QMimeData;
    data->setData("image/png", *png);
    const QImage decoded = QImage::fromData(*png, "PNG");
    if (!decoded.isNull()) data->setImageData(decoded);
    QApplication::clipboard()->setMimeData(data);
}

// --- Menu ----------------------------------------------------------------------------

ShareCardMenu::ShareCardMenu(OverviewContext& context, QWidget* parent)
    : HudButton("square.and.arrow.up", QString(), parent), context_(context)
{
    setToolTip("Share a snapshot image");
    setAccessibleName("Share Snapshot Image");
    setObjectName("shareMenu");
    connect(this, &HudButton::clicked, this, [this] {
        QMenu* menu = buildMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(mapToGlobal(QPoint(0, height())));
    });
}

QMenu* ShareCardMenu::buildMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->addAction("Save Image\u2026", this, [this] { ShareCardExport::save(context_, window()); });
    menu->addAction("Copy Image", this, [this] { ShareCardExport::copy(context_); });
    menu->addSeparator();
    auto* backgrounds = menu->addMenu("Background");
    auto* group = new QActionGroup(backgrounds);
    const ShareCardBackground current = ShareCardExport::storedBackground(context_.settings);
    for (ShareCardBackground background : EnumCases<ShareCardBackground>::all) {
        auto* action = backgrounds->addAction(QString::fromLatin1(title(background).data()));
        action->setCheckable(true);
        action->setChecked(background == current);
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, background] {
            context_.settings.setString(ShareCardBackgroundSetting::defaultsKey, std::string(rawValue(background)));
        });
    }
    return menu;
}

QAction* exportSnapshotImageAction(OverviewContext& context, QWidget* parent)
{
    auto* action = new QAction("Export Snapshot Image\u2026", parent);
    const auto enable = [action, &context] { action->setEnabled(context.monitor.lastUpdated().has_value()); };
    enable();
    QObject::connect(&context.monitor, &ProcessMonitor::lastUpdatedChanged, action, enable);
    QObject::connect(action, &QAction::triggered, parent, [&context, parent] { ShareCardExport::save(context, parent); });
    return action;
}

}  // namespace zentrol
