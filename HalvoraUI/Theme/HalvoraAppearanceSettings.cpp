#include "halvora/HalvoraAppearanceSettings.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

#include "HalvoraUI/Theme/ThemeSwatch.h"
#include "halvora/HalvoraEnvironment.h"
#include "halvora/HalvoraLabel.h"
#include "halvora/HalvoraThemeStore.h"
#include "halvora/HalvoraType.h"
#include "halvora/SoftSegmented.h"

namespace zentrol {

namespace {

// Lays the swatches out in as many columns of 104 to 140 points as fit.
class SwatchGrid : public QWidget {
public:
    static constexpr int preferredWidth = 3 * HalvoraAppearanceSettings::maximumSwatchWidth + 2 * 10;

    explicit SwatchGrid(const std::vector<ThemeSwatch*>& swatches) : swatches_(swatches)
    {
        for (auto* s : swatches_) s->setParent(this);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        setContentsMargins(0, 4, 0, 4);
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return place(width, false); }
    QSize sizeHint() const override { return {preferredWidth, heightForWidth(preferredWidth)}; }
    // As narrow as one column, but only as tall as the preferred width needs:
    // the grid's real height comes from heightForWidth at the width it gets,
    // and a minimum of one swatch a row would ask a settings window for
    // eight rows at any width.
    QSize minimumSizeHint() const override
    {
        return {HalvoraAppearanceSettings::minimumSwatchWidth, heightForWidth(preferredWidth)};
    }

protected:
    void resizeEvent(QResizeEvent*) override { place(width(), true); }

private:
    int place(int width, bool move) const
    {
        constexpr int columnGap = 10;
        constexpr int rowGap = 12;
        const int columns = std::max(1, (width + columnGap) / (HalvoraAppearanceSettings::minimumSwatchWidth + columnGap));
        const int cell = std::min(HalvoraAppearanceSettings::maximumSwatchWidth, (width - columnGap * (columns - 1)) / columns);
        const int cellHeight = swatches_.empty() ? 0 : swatches_.front()->sizeHint().height();
        int y = contentsMargins().top();
        for (size_t i = 0; i < swatches_.size(); ++i) {
            const int column = static_cast<int>(i) % columns;
            const int row = static_cast<int>(i) / columns;
            y = contentsMargins().top() + row * (cellHeight + rowGap);
            if (move) swatches_[i]->setGeometry(column * (cell + columnGap), y, cell, cellHeight);
        }
        return y + cellHeight + contentsMargins().bottom();
    }

    std::vector<ThemeSwatch*> swatches_;
};

}  // namespace

HalvoraAppearanceSettings::HalvoraAppearanceSettings() : HalvoraAppearanceSettings(HalvoraThemeStore::shared()) {}

HalvoraAppearanceSettings::HalvoraAppearanceSettings(HalvoraThemeStore& store, QWidget* parent)
    : QWidget(parent), store_(store)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(new HalvoraLabel(QStringLiteral("Appearance"), HalvoraType::font(HalvoraType::Style::headline)));

    auto* row = new QHBoxLayout;
    row->addWidget(new HalvoraLabel(QStringLiteral("Appearance"), HalvoraType::font(HalvoraType::Style::body)));
    row->addStretch(1);
    QStringList modes;
    for (auto mode : EnumCases<HalvoraAppearanceMode>::all) modes << QString::fromLatin1(rawValue(mode).data());
    picker_ = new SoftSegmented(QString::fromLatin1(rawValue(store_.mode()).data()), modes, [](const QString& raw) {
        const auto mode = fromRawValue<HalvoraAppearanceMode>(raw.toStdString()).value_or(HalvoraAppearanceMode::system);
        return QString::fromLatin1(title(mode).data());
    });
    picker_->setAccessibleName(QStringLiteral("Appearance"));
    connect(picker_, &SoftSegmented::selectionWritten, this, [this](const QString& raw) {
        store_.setMode(fromRawValue<HalvoraAppearanceMode>(raw.toStdString()).value_or(HalvoraAppearanceMode::system));
    });
    row->addWidget(picker_);
    column->addLayout(row);

    for (const auto& theme : HalvoraTheme::presets()) {
        auto* swatch = new ThemeSwatch(theme);
        connect(swatch, &QAbstractButton::clicked, this, [this, id = theme.id()] { store_.setThemeID(id); });
        swatches_.push_back(swatch);
    }
    column->addWidget(new SwatchGrid(swatches_));

    footer_ = new HalvoraLabel(QString(), HalvoraType::font(HalvoraType::Style::caption), HalvoraLabel::Tone::secondary);
    column->addWidget(footer_);

    connect(&store_, &HalvoraThemeStore::themeIDChanged, this, &HalvoraAppearanceSettings::refresh);
    connect(&store_, &HalvoraThemeStore::modeChanged, this, &HalvoraAppearanceSettings::refresh);
    refresh();
}

QString HalvoraAppearanceSettings::footerText(const HalvoraTheme& theme)
{
    if (!theme.forcesAppearance()) return {};
    return tr("%1 is a %2-only theme.")
        .arg(QString::fromStdString(theme.name()), theme.light() ? QStringLiteral("light") : QStringLiteral("dark"));
}

void HalvoraAppearanceSettings::refresh()
{
    const HalvoraTheme& current = store_.currentTheme();
    picker_->setSelection(QString::fromLatin1(rawValue(store_.mode()).data()));
    picker_->setEnabled(!current.forcesAppearance());
    footer_->setText(footerText(current));
    footer_->setVisible(current.forcesAppearance());
    for (auto* swatch : swatches_) swatch->setSelected(swatch->theme().id() == store_.themeID());
}

}  // namespace zentrol
