#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

#include "Zentrol/Live/ProcessMonitor.h"
#include "Zentrol/MenuBar/MenuBarGlyph.h"
#include "Zentrol/MenuBar/MenuBarReadings.h"
#include "Zentrol/MenuBar/MenuBarSettingsViews.h"
#include "Zentrol/Settings/SettingsPanes.h"
#include "core/common/SettingsKeys.h"
#include "core/status/MenuBarGeometry.h"
#include "core/status/MenuBarItemStyle.h"
#include "core/status/MenuBarLayoutMode.h"
#include "core/status/MenuBarMetric.h"
#include "core/status/MenuBarVisibilityState.h"
#include "halvora/HalvoraEnvironment.h"
#include "halvora/HalvoraLabel.h"
#include "halvora/HalvoraSymbol.h"
#include "halvora/HalvoraToggle.h"
#include "halvora/HalvoraType.h"
#include "halvora/SoftSegmented.h"
#include "zentrol/platform/SettingsStore.h"

namespace zentrol {

namespace {

QString q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }


std::optional<MenuBarItemStyle> styleFromRaw(const std::string& raw)
{
    for (MenuBarItemStyle s : EnumCases<MenuBarItemStyle>::all)
        if (rawValue(s) == raw) return s;
    return std::nullopt;
}

MenuBarItemStyle storedStyle(const SettingsStore& settings, MenuBarMetric m)
{
    return validated(styleFromRaw(settings.stringValue(styleKey(m)).value_or("both")).value_or(MenuBarItemStyle::both),
                     m);
}

// The items as the menu bar would show them: the menu bar's own drawings of
// the live readings, in the chosen styles, palette, size and number font, at
// the trailing end of a bar.
class MenuBarPreview : public QWidget {
public:
    static constexpr qreal spacing = 12;
    static constexpr qreal margin = 10;

    MenuBarPreview(SettingsStore& settings, ProcessMonitor& monitor) : settings_(settings), monitor_(monitor)
    {
        setFixedHeight(24);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAccessibleName(QStringLiteral("Menu bar preview"));
        connect(&monitor, &ProcessMonitor::tickApplied, this, qOverload<>(&QWidget::update));
        connect(&monitor, &ProcessMonitor::thermalChanged, this, qOverload<>(&QWidget::update));
    }

    // The images in the order they are shown, left to right; none when
    // nothing is shown.
    std::vector<MenuBarImage> images(qreal devicePixelRatio) const
    {
        const MenuBarLayoutMode layout = currentMenuBarLayout(settings_);
        const bool dashboard =
            layout != MenuBarLayoutMode::detailed || settings_.exactBool(SettingsKeys::menuBarDashboardVisible).value_or(true);
        const auto stringLookup = [this](std::string_view key) { return settings_.stringValue(key); };
        const auto boolLookup = [this](std::string_view key) { return settings_.exactBool(key); };
        const MenuBarDrawOptions options = MenuBarDrawOptions::fromSettings(stringLookup, boolLookup);
        std::vector<MenuBarImage> shown;
        if (dashboard) {
            if (layout == MenuBarLayoutMode::compact) {
                std::optional<int> cpu, memory;
                if (const auto& c = monitor_.systemCPU()) cpu = MenuBarCompact::percent(c->total());
                if (const auto& m = monitor_.memory()) memory = MenuBarCompact::percent(m->usedFraction());
                shown.push_back(MenuBarGlyph::compactImage(cpu, memory, monitor_.thermal(), options,
                                                           HalvoraEnvironment::process().increasedContrast,
                                                           devicePixelRatio));
            } else {
                shown.push_back(MenuBarGlyph::iconImage(monitor_.thermal(), devicePixelRatio));
            }
        }
        if (layout == MenuBarLayoutMode::detailed) {
            const MenuBarPalette palette = MenuBarMonitorReadings::palette(monitor_);
            const int64_t capacity = MenuBarMonitorReadings::chartCapacity(monitor_);
            for (MenuBarMetric m : EnumCases<MenuBarMetric>::all) {
                if (!settings_.exactBool(visibleKey(m)).value_or(false)) continue;
                shown.push_back(MenuBarGlyph::image(m, MenuBarMonitorReadings::reading(m, monitor_),
                                                    storedStyle(settings_, m), palette, options, devicePixelRatio,
                                                    capacity));
            }
        }
        return shown;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // Dimmed while the menu-bar extra is switched off.
        p.setOpacity(isEnabled() ? 1.0 : 0.4);
        const HalvoraEnvironment env = HalvoraEnvironment::of(this);
        const bool dark = env.isDark();
        const QColor ink = HalvoraLabel::toneColor(HalvoraLabel::Tone::primary, env);
        const QRectF bar = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setBrush(dark ? QColor(255, 255, 255, 18) : QColor(0, 0, 0, 10));
        QColor border = ink;
        border.setAlphaF(0.1);
        p.setPen(QPen(border, 1));
        p.drawRoundedRect(bar, 6, 6);

        const std::vector<MenuBarImage> shown = images(p.device()->devicePixelRatioF());
        if (shown.empty()) {
            p.setPen(HalvoraLabel::toneColor(HalvoraLabel::Tone::secondary, env));
            p.setFont(HalvoraType::font(HalvoraType::Style::footnote));
            p.drawText(QRectF(0, 0, width() - margin, height()), Qt::AlignVCenter | Qt::AlignRight,
                       QStringLiteral("No items"));
            return;
        }
        // Laid out from the trailing edge, like real status items.
        qreal x = width() - margin;
        for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
            x -= it->size.width();
            const QRectF target(x, (height() - it->size.height()) / 2, it->size.width(), it->size.height());
            // A template image takes the bar's text colour; a tinted one keeps its level colours.
            p.drawImage(target, it->isTemplate ? it->tinted(ink) : it->image);
            x -= spacing;
        }
    }

private:
    SettingsStore& settings_;
    ProcessMonitor& monitor_;
};

}  // namespace

MenuBarSettingsView::MenuBarSettingsView(SettingsContext& context, QWidget* parent)
    : SettingsForm(parent), context_(context)
{
    SettingsStore& settings = context_.settings;
    top_ = addSection();
    master_ = new HalvoraToggle(QStringLiteral("Show Zentrol in the menu bar"));
    connect(master_, &QAbstractButton::clicked, this,
            [&settings](bool on) { (void)settings.setBool(SettingsKeys::showMenuBarExtra, on); });
    top_->addRow(master_);
    // The menu bar's own layout picker and its description.
    layoutPicker_ = new MenuBarLayoutPicker(settings);
    auto* layoutRow = new QWidget;
    auto* layoutColumn = new QVBoxLayout(layoutRow);
    layoutColumn->setContentsMargins(0, 6, 0, 6);
    layoutColumn->addWidget(layoutPicker_);
    top_->addRow(layoutRow);
    preview_ = new MenuBarPreview(settings, context_.monitor);
    auto* previewRow = new QWidget;
    auto* previewLine = new QHBoxLayout(previewRow);
    previewLine->setContentsMargins(0, 6, 0, 6);
    previewLine->addWidget(preview_);
    top_->addRow(previewRow);

    items_ = addSection(QStringLiteral("Items"));
    dashboard_ = new HalvoraToggle(QStringLiteral("Dashboard"));
    dashboard_->setToolTip(QStringLiteral("The tessel, with a badge when something needs a look."));
    connect(dashboard_, &QAbstractButton::clicked, this,
            [&settings](bool on) { (void)settings.setBool(SettingsKeys::menuBarDashboardVisible, on); });
    auto* dashboardRow = new QWidget;
    auto* dashboardColumn = new QVBoxLayout(dashboardRow);
    dashboardColumn->setContentsMargins(0, 4, 0, 6);
    dashboardColumn->setSpacing(0);
    dashboardColumn->addWidget(dashboard_);
    dashboardColumn->addWidget(settingsFootnote(QStringLiteral("The tessel, with a badge when something needs a look.")));
    items_->addRow(dashboardRow);
    for (MenuBarMetric m : EnumCases<MenuBarMetric>::all) {
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 2, 0, 2);
        auto* toggle = new HalvoraToggle(q(title(m)));
        toggle->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        const std::string vk = visibleKey(m);
        const std::string sk = styleKey(m);
        connect(toggle, &QAbstractButton::clicked, this, [&settings, vk](bool on) { (void)settings.setBool(vk, on); });
        auto* style = new SettingsPicker;
        style->setFixedWidth(190);
        style->setAccessibleName(q(title(m)) + QStringLiteral(" style"));
        for (MenuBarItemStyle s : allowedStyles(m)) style->addChoice(q(title(s, m)), q(rawValue(s)));
        connect(style, &SettingsPicker::chosen, this,
                [&settings, sk](const QVariant& v) { (void)settings.setString(sk, v.toString().toStdString()); });
        line->addWidget(toggle, 1);
        line->addSpacing(12);
        line->addWidget(style);
        metricToggles_.push_back(toggle);
        metricStyles_.push_back(style);
        items_->addRow(row);
    }

    size_ = addSection();
    sizeSection_ = new MenuBarSizeSection(settings);
    size_->addRow(sizeSection_);

    settingsToken_ = settings.addObserver([this](const std::string&) {
        QMetaObject::invokeMethod(this, [this] { sync(); }, Qt::QueuedConnection);
    });
    sync();
}

MenuBarSettingsView::~MenuBarSettingsView() { context_.settings.removeObserver(settingsToken_); }

std::vector<MenuBarImage> MenuBarSettingsView::previewImages() const
{
    return static_cast<const MenuBarPreview*>(preview_)->images(preview_->devicePixelRatioF());
}

void MenuBarSettingsView::sync()
{
    SettingsStore& settings = context_.settings;
    const bool master = settings.exactBool(SettingsKeys::showMenuBarExtra).value_or(true);
    const MenuBarLayoutMode layout = currentMenuBarLayout(settings);
    {
        const QSignalBlocker b(master_);
        master_->setChecked(master);
    }
    // The picker and the size section follow the settings themselves; here
    // only the master switch turns them off.
    layoutPicker_->setEnabled(master);
    preview_->setEnabled(master);
    preview_->update();
    top_->setFooter(layout == MenuBarLayoutMode::detailed
                        ? QStringLiteral("Items turn amber, then red, under strain.")
                        : QStringLiteral("The tessel\u2019s badge turns amber, then red, under strain."));
    items_->setVisible(layout == MenuBarLayoutMode::detailed);
    items_->setEnabled(master);
    {
        const QSignalBlocker b(dashboard_);
        dashboard_->setChecked(settings.exactBool(SettingsKeys::menuBarDashboardVisible).value_or(true));
    }
    size_t i = 0;
    for (MenuBarMetric m : EnumCases<MenuBarMetric>::all) {
        const bool visible = settings.exactBool(visibleKey(m)).value_or(false);
        {
            const QSignalBlocker b(metricToggles_[i]);
            metricToggles_[i]->setChecked(visible);
        }
        metricStyles_[i]->showValue(q(rawValue(storedStyle(settings, m))));
        metricStyles_[i]->setEnabled(visible);
        ++i;
    }
    size_->setEnabled(master);
}

}  // namespace zentrol
