#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QPainter>

#include "Zentrol/Live/ProcessMonitor.h"
#include "Zentrol/Overview/OverviewTile.h"
#include "Zentrol/Settings/AppearancePreview.h"
#include "Zentrol/Live/ChartLengthSettings.h"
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

HUDPalette storedPalette(const SettingsStore& settings)
{
    const std::string raw = settings.stringValue(paletteKey).value_or("");
    for (HUDPalette p : EnumCases<HUDPalette>::all)
        if (rawValue(p) == raw) return p;
    return HUDPalette::standard;
}

QString paletteLabel(HUDPalette palette)
{
    switch (palette) {
    case HUDPalette::standard: return QStringLiteral("Standard");
    case HUDPalette::colorBlind: return QStringLiteral("Colour-blind safe");
    case HUDPalette::monochrome: return QStringLiteral("Monochrome");
    }
    return {};
}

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
    // The preview reads the appearance settings through the app's theme.
    HUDAppearance::follow(settings);
    auto* kit = addSection();
    // The kit's block draws its title at its top edge: give it the card's breathing room.
    auto* kitRow = new QWidget;
    auto* kitLine = new QVBoxLayout(kitRow);
    kitLine->setContentsMargins(0, 8, 0, 4);
    kitLine->addWidget(new HalvoraAppearanceSettings);
    kit->addRow(kitRow);

    previewTiles_ = new AppearancePreviewTiles(context_.monitor);
    addWidget(previewTiles_);

    auto* status = addSection();
    const HUDPalette palette = storedPalette(settings);
    palettePreview_ = new PalettePreview(palette);
    statusColours_ = new SettingsRadioGroup;
    for (HUDPalette choice : EnumCases<HUDPalette>::all) statusColours_->addChoice(paletteLabel(choice), q(rawValue(choice)));
    statusColours_->showValue(q(rawValue(palette)));
    connect(statusColours_, &SettingsRadioGroup::chosen, this, [this, &settings](const QVariant& raw) {
        (void)settings.setString(paletteKey, raw.toString().toStdString());
        palettePreview_->setPalette(storedPalette(settings));
        lookChanged();
    });
    auto* statusRow = status->addRow(QStringLiteral("Status colours"), statusColours_);
    static_cast<QHBoxLayout*>(statusRow->layout())->setAlignment(statusColours_, Qt::AlignTop);
    auto* previewRow = new QWidget;
    auto* previewLine = new QHBoxLayout(previewRow);
    previewLine->setContentsMargins(0, 6, 0, 6);
    previewLine->addWidget(palettePreview_);
    previewLine->addStretch(1);
    status->addRow(previewRow);
    status->setFooter(QStringLiteral("Status always has a shape too, never colour alone."));

    auto* density = addSection();
    QString storedDensity = QString::fromStdString(settings.stringValue(densityKey).value_or("regular"));
    if (storedDensity != QLatin1String("compact")) storedDensity = QStringLiteral("regular");
    auto* densityPicker = new SoftSegmented(storedDensity, {QStringLiteral("regular"), QStringLiteral("compact")},
                                            [](const QString& raw) {
                                                return raw == QLatin1String("compact") ? QStringLiteral("Compact")
                                                                                       : QStringLiteral("Regular");
                                            });
    connect(densityPicker, &SoftSegmented::selectionWritten, this, [this, &settings, densityPicker](const QString& raw) {
        (void)settings.setString(densityKey, raw.toStdString());
        densityPicker->setSelection(raw);
        lookChanged();
    });
    density->addRow(QStringLiteral("Density"), densityPicker);
    density->setFooter(QStringLiteral("Contrast and motion follow System Settings."));

    // Number font and chart length.
    auto* charts = addSection();
    std::vector<std::pair<QString, QString>> fonts;
    for (NumberFontChoice f : EnumCases<NumberFontChoice>::all) fonts.emplace_back(q(title(f)), q(rawValue(f)));
    auto* fontPicker = storedStringPicker(settings, numberFontKey, fonts, QStringLiteral("system"));
    // Each row shows what it chooses.
    for (int i = 0; i < fontPicker->count(); ++i) {
        HUDTheme sample;
        sample.numberStyle = EnumCases<NumberFontChoice>::all[static_cast<size_t>(i)];
        fontPicker->setItemData(i, sample.numberFont(HalvoraType::Style::body), Qt::FontRole);
    }
    charts->addRow(QStringLiteral("Number font"), fontPicker);
    const QString length = QString::number(static_cast<int>(ChartLengthSettings::stored(settings)));
    QStringList lengths;
    for (ChartLength l : allChartLengths) lengths << QString::number(static_cast<int>(l));
    auto* lengthPicker = new SoftSegmented(length, lengths, [](const QString& raw) {
        return QString::fromStdString(title(chartLengthFromRaw(raw.toLongLong()).value_or(ChartLength::twoMinutes)));
    });
    connect(lengthPicker, &SoftSegmented::selectionWritten, this, [this, &settings, lengthPicker](const QString& raw) {
        (void)settings.setInteger(ChartLengthSettings::key, raw.toLongLong());
        lengthPicker->setSelection(raw);
        lookChanged();
    });
    charts->addRow(QStringLiteral("Charts show"), lengthPicker);

    auto* units = addSection(QStringLiteral("Units"));
    std::vector<std::pair<QString, QString>> cpu, network, temperature;
    for (CPUScale v : EnumCases<CPUScale>::all) cpu.emplace_back(q(title(v)), q(rawValue(v)));
    for (NetworkUnit v : EnumCases<NetworkUnit>::all) network.emplace_back(q(title(v)), q(rawValue(v)));
    for (TemperatureUnit v : EnumCases<TemperatureUnit>::all) temperature.emplace_back(q(title(v)), q(rawValue(v)));
    auto* cpuPicker = storedStringPicker(settings, DisplayUnits::Keys::cpu, cpu, QStringLiteral("perCore"),
                                         [this, &settings](std::string_view raw) {
                                         setCPUScale(settings, raw);
                                         lookChanged();
                                     });
    cpuPicker->setToolTip(QStringLiteral("Per core matches Activity Monitor: a process using four cores shows 400 %."));
    units->addRow(QStringLiteral("CPU"), cpuPicker);
    units->addRow(QStringLiteral("Network"),
                  storedStringPicker(settings, DisplayUnits::Keys::network, network, QStringLiteral("bytes"),
                                     [this, &settings](std::string_view raw) {
                                         setNetworkUnit(settings, raw);
                                         lookChanged();
                                     }));
    units->addRow(QStringLiteral("Temperature"),
                  storedStringPicker(settings, DisplayUnits::Keys::temperature, temperature,
                                     QStringLiteral("celsius"),
                                     [this, &settings](std::string_view raw) {
                                         setTemperatureUnit(settings, raw);
                                         lookChanged();
                                     }));

    auto* floating = addSection();
    floatOnTop_ = new HalvoraToggle(QStringLiteral("Float on Top"));
    floatOnTop_->setChecked(settings.exactBool(floatOnTopKey).value_or(false));
    connect(floatOnTop_, &QAbstractButton::clicked, this,
            [&settings](bool on) { (void)settings.setBool(floatOnTopKey, on); });
    floating->addRow(floatOnTop_);
    floating->setFooter(QStringLiteral("Also in the Window menu."));
    // The Window menu's item writes the same setting, and the popovers the
    // status colours: the switch, the radio and the legend follow them.
    settingsToken_ = settings.addObserver([this](const std::string& key) {
        if (key == floatOnTopKey) {
            QMetaObject::invokeMethod(this, [this] {
                const QSignalBlocker quiet(floatOnTop_);
                floatOnTop_->setChecked(context_.settings.exactBool(floatOnTopKey).value_or(false));
            }, Qt::QueuedConnection);
        } else if (key == paletteKey) {
            QMetaObject::invokeMethod(this, [this] {
                const HUDPalette palette = storedPalette(context_.settings);
                statusColours_->showValue(q(rawValue(palette)));
                palettePreview_->setPalette(palette);
                lookChanged();
            }, Qt::QueuedConnection);
        }
    });
}

AppearanceSettingsView::~AppearanceSettingsView() { context_.settings.removeObserver(settingsToken_); }

void AppearanceSettingsView::lookChanged()
{
    // At once, not only when the settings' observer gets to it.
    HUDAppearance::setCurrent(HUDAppearance::fromSettings(context_.settings));
    previewTiles_->refresh();
}

}  // namespace zentrol
