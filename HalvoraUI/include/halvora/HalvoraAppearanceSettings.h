#pragma once

#include <QWidget>

#include <vector>

namespace zentrol {

class HalvoraLabel;
class HalvoraThemeStore;
class SoftSegmented;
class ThemeSwatch;

// The Appearance section of a settings window: the appearance mode and a
// grid of theme swatches. Every choice goes straight to the store.
class HalvoraAppearanceSettings : public QWidget {
    Q_OBJECT
public:
    explicit HalvoraAppearanceSettings(HalvoraThemeStore& store, QWidget* parent = nullptr);
    HalvoraAppearanceSettings();  // with the shared store

    SoftSegmented* modePicker() const { return picker_; }
    HalvoraLabel* footer() const { return footer_; }
    const std::vector<ThemeSwatch*>& swatches() const { return swatches_; }

    // "Nord is a dark-only theme." for a theme that forces its appearance.
    static QString footerText(const class HalvoraTheme& theme);

    // Swatch columns between these widths, 10 points apart; rows 12 apart.
    static constexpr int minimumSwatchWidth = 104;
    static constexpr int maximumSwatchWidth = 140;

private:
    void refresh();

    HalvoraThemeStore& store_;
    SoftSegmented* picker_;
    HalvoraLabel* footer_;
    std::vector<ThemeSwatch*> swatches_;
};

}  // namespace zentrol
