#include <QHBoxLayout>
#include <QPainter>

#include "Zentrol/App/ProcessMonitor.h"
#include "Zentrol/Settings/ChartLengthSettings.h"
#include "Zentrol/Settings/SettingsPanes.h"
#include "core/common/SettingsKeys.h"
#include "core/system/DisplayUnits.h"
#include "halvora/HalvoraAppearanceSettings.h"
#include "halvora/HalvoraEnvironment.h"
#include "halvora/HalvoraLabel.h"
#include "halvora/HalvoraSymbol.h"
#include "halvora/HalvoraThemeColor.h"
#include "halvora/HalvoraToggle.h"
#include "halvora/HalvoraType.h"
#include "halvora/SoftSegmented.h"
#include "zentrol/platform/SettingsStore.h"

namespace zentrol {

namespace {

QString q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

constexpr const char* paletteKey = "zentrol.appearance.palette";
constexpr const char* densityKey = "zentrol.appearance.density";
constexpr const char* numberFontKey = "zentrol.appearance.numberFont";
constexpr const char* floatOnTopKey = "zentrol.window.floatOnTop";

// The status palette as three shapes, each in its level's colour.
class PalettePreview : public QWidget {
public:
    explicit PalettePreview(SettingsStore& settings) : settings_(settings)
    {
        setFixedHeight(34);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool dark = HalvoraEnvironment::of(this).isDark();
        const QString palette = QString::fromStdString(settings_.stringValue(paletteKey).value_or("standard"));
        struct Item {
            const char* symbol;
            const char* label;
            QColor standard, colorBlind;
            qreal monochromeOpacity;
        };
        const Item items[] = {
            {"circle.fill", "Normal", dark ? QColor(0x30D158) : QColor(0x28A745), QColor(0x0A84FF), 0.45},
            {"triangle.fill", "Elevated", dark ? QColor(0xFFD60A) : QColor(0xE0A100), QColor(0xFF9F0A), 0.7},
            {"exclamationmark.octagon.fill", "High", dark ? QColor(0xFF453A) : QColor(0xD70015),
             dark ? QColor(0xBF5AF2) : QColor(0x8E44AD), 1},
        };
        const QFont font = HalvoraType::font(HalvoraType::Style::footnote);
        const QFontMetricsF metrics(font);
        qreal width = 0;
        for (const Item& item : items) width += 12 + 5 + metrics.horizontalAdvance(QString::fromLatin1(item.label));
        width += 14 * 2 + 16;
        const QRectF card(0, 0, width, height());
        p.setPen(Qt::NoPen);
        p.setBrush(HalvoraThemeColor::resolve(HalvoraThemeColor::Token::surface, this));
        p.drawRoundedRect(card, 8, 8);
        qreal x = 8;
        const QColor ink = HalvoraLabel::toneColor(HalvoraLabel::Tone::primary, dark);
        p.setFont(font);
        for (const Item& item : items) {
            QColor color = item.standard;
            if (palette == QLatin1String("colorBlind")) color = item.colorBlind;
            if (palette == QLatin1String("monochrome")) {
                color = ink;
                color.setAlphaF(item.monochromeOpacity);
            }
            HalvoraSymbol::paint(p, QString::fromLatin1(item.symbol), QRectF(x, height() / 2.0 - 6, 12, 12), 10, color);
            x += 12 + 5;
            p.setPen(ink);
            const qreal w = metrics.horizontalAdvance(QString::fromLatin1(item.label));
            p.drawText(QRectF(x, 0, w + 1, height()), Qt::AlignVCenter, QString::fromLatin1(item.label));
            x += w + 14;
        }
    }

private:
    SettingsStore& settings_;
};

SettingsPicker* storedStringPicker(SettingsStore& settings, std::string_view key,
                                   const std::vector<std::pair<QString, QString>>& choices, const QString& fallback,
                                   std::function<void(std::string_view)> write = {})
{
    auto* picker = new SettingsPicker;
    for (const auto& [title, raw] : choices) picker->addChoice(title, raw);
    QString stored = QString::fromStdString(settings.stringValue(key).value_or(""));
    if (picker->findData(stored) < 0) stored = fallback;
    picker->showValue(stored);
    const std::string k(key);
    QObject::connect(picker, &SettingsPicker::chosen, picker, [&settings, k, write](const QVariant& value) {
        const std::string raw = value.toString().toStdString();
        if (write) write(raw);
        else (void)settings.setString(k, raw);
    });
    return picker;
}

}  // namespace

void AppearanceSettingsView::setCPUScale(SettingsStore& settings, std::string_view raw)
{
    DisplayUnits::updateCurrent([&](DisplayUnits& u) { u.cpu = raw == "perMac" ? CPUScale::perMac : CPUScale::perCore; });
    (void)settings.setString(DisplayUnits::Keys::cpu, std::string(raw));
}

void AppearanceSettingsView::setNetworkUnit(SettingsStore& settings, std::string_view raw)
{
    DisplayUnits::updateCurrent([&](DisplayUnits& u) { u.network = raw == "bits" ? NetworkUnit::bits : NetworkUnit::bytes; });
    (void)settings.setString(DisplayUnits::Keys::network, std::string(raw));
}

void AppearanceSettingsView::setTemperatureUnit(SettingsStore& settings, std::string_view raw)
{
    DisplayUnits::updateCurrent([&](DisplayUnits& u) {
        u.temperature = raw == "fahrenheit" ? TemperatureUnit::fahrenheit : TemperatureUnit::celsius;
    });
    (void)settings.setString(DisplayUnits::Keys::temperature, std::string(raw));
}

AppearanceSettingsView::AppearanceSettingsView(SettingsContext& context, QWidget* parent)
    : SettingsForm(parent), context_(context)
{
    SettingsStore& settings = context_.settings;
    auto* kit = addSection();
    kit->addRow(new HalvoraAppearanceSettings);

    auto* status = addSection();
    auto* preview = new PalettePreview(settings);
    status->addRow(QStringLiteral("Status colours"),
                   storedStringPicker(settings, paletteKey,
                                      {{QStringLiteral("Standard"), QStringLiteral("standard")},
                                       {QStringLiteral("Colour-blind safe"), QStringLiteral("colorBlind")},
                                       {QStringLiteral("Monochrome"), QStringLiteral("monochrome")}},
                                      QStringLiteral("standard"), [&settings, preview](std::string_view raw) {
                                          (void)settings.setString(paletteKey, std::string(raw));
                                          preview->update();
                                      }));
    status->addRow(preview);
    status->setFooter(QStringLiteral("Status always has a shape too, never colour alone."));

    auto* density = addSection();
    QString storedDensity = QString::fromStdString(settings.stringValue(densityKey).value_or("regular"));
    if (storedDensity != QLatin1String("compact")) storedDensity = QStringLiteral("regular");
    auto* densityPicker = new SoftSegmented(storedDensity, {QStringLiteral("regular"), QStringLiteral("compact")},
                                            [](const QString& raw) {
                                                return raw == QLatin1String("compact") ? QStringLiteral("Compact")
                                                                                       : QStringLiteral("Regular");
                                            });
    connect(densityPicker, &SoftSegmented::selectionWritten, this, [&settings, densityPicker](const QString& raw) {
        (void)settings.setString(densityKey, raw.toStdString());
        densityPicker->setSelection(raw);
    });
    density->addRow(QStringLiteral("Density"), densityPicker);
    density->setFooter(QStringLiteral("Contrast and motion follow System Settings."));

    // Number font and chart length.
    auto* charts = addSection();
    std::vector<std::pair<QString, QString>> fonts;
    for (NumberFontChoice f : EnumCases<NumberFontChoice>::all) fonts.emplace_back(q(title(f)), q(rawValue(f)));
    charts->addRow(QStringLiteral("Number font"),
                   storedStringPicker(settings, numberFontKey, fonts, QStringLiteral("system")));
    const QString length = QString::number(static_cast<int>(ChartLengthSettings::stored(settings)));
    QStringList lengths;
    for (ChartLength l : allChartLengths) lengths << QString::number(static_cast<int>(l));
    auto* lengthPicker = new SoftSegmented(length, lengths, [](const QString& raw) {
        return QString::fromStdString(title(chartLengthFromRaw(raw.toLongLong()).value_or(ChartLength::twoMinutes)));
    });
    connect(lengthPicker, &SoftSegmented::selectionWritten, this, [&settings, lengthPicker](const QString& raw) {
        (void)settings.setInteger(ChartLengthSettings::key, raw.toLongLong());
        lengthPicker->setSelection(raw);
    });
    charts->addRow(QStringLiteral("Charts show"), lengthPicker);

    auto* units = addSection(QStringLiteral("Units"));
    std::vector<std::pair<QString, QString>> cpu, network, temperature;
    for (CPUScale v : EnumCases<CPUScale>::all) cpu.emplace_back(q(title(v)), q(rawValue(v)));
    for (NetworkUnit v : EnumCases<NetworkUnit>::all) network.emplace_back(q(title(v)), q(rawValue(v)));
    for (TemperatureUnit v : EnumCases<TemperatureUnit>::all) temperature.emplace_back(q(title(v)), q(rawValue(v)));
    auto* cpuPicker = storedStringPicker(settings, DisplayUnits::Keys::cpu, cpu, QStringLiteral("perCore"),
                                         [&settings](std::string_view raw) { setCPUScale(settings, raw); });
    cpuPicker->setToolTip(QStringLiteral("Per core matches Activity Monitor: a process using four cores shows 400 %."));
    units->addRow(QStringLiteral("CPU"), cpuPicker);
    units->addRow(QStringLiteral("Network"),
                  storedStringPicker(settings, DisplayUnits::Keys::network, network, QStringLiteral("bytes"),
                                     [&settings](std::string_view raw) { setNetworkUnit(settings, raw); }));
    units->addRow(QStringLiteral("Temperature"),
                  storedStringPicker(settings, DisplayUnits::Keys::temperature, temperature,
                                     QStringLiteral("celsius"),
                                     [&settings](std::string_view raw) { setTemperatureUnit(settings, raw); }));

    auto* floating = addSection();
    auto* floatToggle = new HalvoraToggle(QStringLiteral("Float on Top"));
    floatToggle->setChecked(settings.exactBool(floatOnTopKey).value_or(false));
    connect(floatToggle, &QAbstractButton::clicked, this,
            [&settings](bool on) { (void)settings.setBool(floatOnTopKey, on); });
    floating->addRow(floatToggle);
    floating->setFooter(QStringLiteral("Also in the Window menu."));
}

}  // namespace zentrol
