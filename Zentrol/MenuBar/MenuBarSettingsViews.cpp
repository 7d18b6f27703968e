#include "Zentrol/MenuBar/MenuBarSettingsViews.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "Zentrol/Common/OffThread.h"
#include "core/common/SettingsKeys.h"
#include "core/status/MenuBarReading.h"
#include "halvora/HalvoraLabel.h"
#include "halvora/HalvoraToggle.h"
#include "halvora/HalvoraType.h"
#include "halvora/SoftSegmented.h"
#include "zentrol/platform/SettingsStore.h"

namespace zentrol {

namespace {

QString q(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

SettingBoolLookup bools(const SettingsStore& s)
{
    return [&s](std::string_view key) { return s.exactBool(key); };
}
SettingStringLookup strings(const SettingsStore& s)
{
    return [&s](std::string_view key) { return s.stringValue(key); };
}

}  // namespace

MenuBarLayoutMode currentMenuBarLayout(const SettingsStore& settings)
{
    return MenuBarLayoutChoice::current(bools(settings), strings(settings));
}

void storeMenuBarLayout(SettingsStore& settings, MenuBarLayoutMode layout)
{
    const auto writes = MenuBarLayoutChoice::writes(layout, bools(settings), strings(settings));
    for (const auto& key : writes.turnOn) (void)settings.setBool(key, true);
    (void)settings.setString(SettingsKeys::menuBarLayout, writes.layout);
}

MenuBarLayoutPicker::MenuBarLayoutPicker(SettingsStore& settings, QWidget* parent)
    : QWidget(parent), settings_(settings)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* row = new QHBoxLayout;
    row->addWidget(new HalvoraLabel(tr("Layout"), HalvoraType::font(HalvoraType::Style::body)));
    row->addStretch(1);
    QStringList options;
    for (MenuBarLayoutMode m : EnumCases<MenuBarLayoutMode>::all) options << q(rawValue(m));
    picker_ = new SoftSegmented(q(rawValue(currentMenuBarLayout(settings))), options, [](const QString& raw) {
        const auto mode = fromRawValue<MenuBarLayoutMode>(raw.toStdString());
        return mode ? tr(title(*mode).data()) : raw;
    });
    row->addWidget(picker_);
    column->addLayout(row);
    // The secondary text colour of the light or dark look, not the palette's.
    description_ = new HalvoraLabel({}, HalvoraType::font(HalvoraType::Style::footnote), HalvoraLabel::Tone::secondary,
                                    this);
    description_->setWrapWidth(460);
    column->addWidget(description_);
    connect(picker_, &SoftSegmented::selectionWritten, this, [this](const QString& raw) {
        if (const auto mode = fromRawValue<MenuBarLayoutMode>(raw.toStdString())) storeMenuBarLayout(settings_, *mode);
        sync();
    });
    QPointer<MenuBarLayoutPicker> guard(this);
    observer_ = settings_.addObserver([guard](const std::string&) {
        onGuiThread(guard, [guard] { guard->sync(); });
    });
    sync();
}

MenuBarLayoutPicker::~MenuBarLayoutPicker() { settings_.removeObserver(observer_); }

QString MenuBarLayoutPicker::description() const { return description_->text(); }

void MenuBarLayoutPicker::sync()
{
    const MenuBarLayoutMode mode = currentMenuBarLayout(settings_);
    picker_->setSelection(q(rawValue(mode)));
    description_->setText(tr(summary(mode).data()));
}

MenuBarSizeSection::MenuBarSizeSection(SettingsStore& settings, QWidget* parent) : QWidget(parent), settings_(settings)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* row = new QHBoxLayout;
    row->addWidget(new HalvoraLabel(tr("Item size"), HalvoraType::font(HalvoraType::Style::body)));
    row->addStretch(1);
    QStringList options;
    for (MenuBarSize s : EnumCases<MenuBarSize>::all) options << q(rawValue(s));
    size_ = new SoftSegmented(QStringLiteral("regular"), options, [](const QString& raw) {
        return raw == QStringLiteral("large") ? tr("Large") : tr("Regular");
    });
    row->addWidget(size_);
    column->addLayout(row);
    bold_ = new HalvoraToggle(tr("Bold numbers"), this);
    bold_->setCheckable(true);
    column->addWidget(bold_);
    connect(size_, &SoftSegmented::selectionWritten, this, [this](const QString& raw) {
        (void)settings_.setString(SettingsKeys::menuBarSize, raw.toStdString());
        sync();
    });
    connect(bold_, &QAbstractButton::toggled, this, [this](bool on) {
        if (settings_.exactBool(SettingsKeys::menuBarBold).value_or(false) != on)
            (void)settings_.setBool(SettingsKeys::menuBarBold, on);
    });
    QPointer<MenuBarSizeSection> guard(this);
    observer_ = settings_.addObserver([guard](const std::string&) {
        onGuiThread(guard, [guard] { guard->sync(); });
    });
    sync();
}

MenuBarSizeSection::~MenuBarSizeSection() { settings_.removeObserver(observer_); }

void MenuBarSizeSection::sync()
{
    const bool large = settings_.stringValue(SettingsKeys::menuBarSize) == std::optional<std::string>("large");
    size_->setSelection(large ? QStringLiteral("large") : QStringLiteral("regular"));
    const bool bold = settings_.exactBool(SettingsKeys::menuBarBold).value_or(false);
    if (bold_->isChecked() != bold) bold_->setChecked(bold);
    setEnabled(MenuBarLayoutChoice::sizeSectionEnabled(bools(settings_), strings(settings_)));
}

}  // namespace zentrol
