#include "halvora/HalvoraTheme.h"

#include <QtGlobal>

namespace zentrol {

HalvoraTheme::HalvoraTheme(std::string id, std::string name, std::optional<HalvoraPalette> light,
                           std::optional<HalvoraPalette> dark)
    : id_(std::move(id)), name_(std::move(name)), light_(std::move(light)), dark_(std::move(dark))
{
    if (!light_ && !dark_) qFatal("HalvoraTheme %s has neither a light nor a dark palette", id_.c_str());
}

const HalvoraPalette& HalvoraTheme::palette(bool dark) const
{
    if (dark) return dark_ ? *dark_ : *light_;
    return light_ ? *light_ : *dark_;
}

namespace {

HalvoraPalette make(bool isDark, uint32_t background, uint32_t sidebar, uint32_t surface, uint32_t elevated,
                    uint32_t text, uint32_t secondary, uint32_t tertiary, uint32_t accent, double separator)
{
    return {isDark, background, sidebar, surface, elevated, text, secondary, tertiary, accent, separator};
}

struct Presets {
    HalvoraTheme system{"system", "Default", HalvoraPalette{false}, HalvoraPalette{true}};
    HalvoraTheme graphite{
        "graphite", "Graphite",
        make(false, 0xF5F5F6, 0xECECEE, 0xFFFFFF, 0xFFFFFF, 0x1D1D1F, 0x5F5F66, 0x8A8A92, 0x5B5B66, 0.1),
        make(true, 0x1A1A1C, 0x202023, 0x26262A, 0x2E2E33, 0xECECEE, 0xA2A2AA, 0x74747C, 0xA8A8B3, 0.1)};
    HalvoraTheme paper{
        "paper", "Paper",
        make(false, 0xFBF8F1, 0xF3EEE2, 0xFFFDF8, 0xFFFFFF, 0x2B2722, 0x6B645A, 0x968E82, 0xB4572E, 0.11),
        std::nullopt};
    HalvoraTheme solarizedLight{
        "solarized-light", "Solarized Light",
        make(false, 0xFDF6E3, 0xEEE8D5, 0xFFFBEF, 0xFFFDF5, 0x073642, 0x566C73, 0x7D8B8C, 0x268BD2, 0.12),
        std::nullopt};
    HalvoraTheme midnight{
        "midnight", "Midnight", std::nullopt,
        make(true, 0x0B0E14, 0x0F131B, 0x141924, 0x1A2030, 0xE2E8F4, 0x9AA5BA, 0x6B768C, 0x7AA2FF, 0.1)};
    HalvoraTheme nord{
        "nord", "Nord", std::nullopt,
        make(true, 0x2E3440, 0x292E39, 0x343B49, 0x3B4252, 0xECEFF4, 0xB4BCCB, 0x8590A6, 0x88C0D0, 0.1)};
    HalvoraTheme solarizedDark{
        "solarized-dark", "Solarized Dark", std::nullopt,
        make(true, 0x002B36, 0x00252F, 0x073642, 0x0B3F4C, 0xEEE8D5, 0xA3B1B2, 0x7A8D90, 0x2AA198, 0.12)};
    HalvoraTheme rosePine{
        "rose-pine", "Ros\u00E9 Pine",
        make(false, 0xFAF4ED, 0xF2E9E1, 0xFFFAF3, 0xFFFFFF, 0x464261, 0x6E6A86, 0x8F8AA3, 0x907AA9, 0.11),
        make(true, 0x232136, 0x1F1D30, 0x2A273F, 0x393552, 0xE0DEF4, 0xB1ADCA, 0x8682A0, 0xC4A7E7, 0.1)};
    std::vector<HalvoraTheme> list{system, graphite, rosePine, paper, solarizedLight, midnight, nord, solarizedDark};
};

const Presets& presetThemes()
{
    static const Presets presets;
    return presets;
}

}  // namespace

const HalvoraTheme& HalvoraTheme::system() { return presetThemes().system; }
const HalvoraTheme& HalvoraTheme::graphite() { return presetThemes().graphite; }
const HalvoraTheme& HalvoraTheme::paper() { return presetThemes().paper; }
const HalvoraTheme& HalvoraTheme::solarizedLight() { return presetThemes().solarizedLight; }
const HalvoraTheme& HalvoraTheme::midnight() { return presetThemes().midnight; }
const HalvoraTheme& HalvoraTheme::nord() { return presetThemes().nord; }
const HalvoraTheme& HalvoraTheme::solarizedDark() { return presetThemes().solarizedDark; }
const HalvoraTheme& HalvoraTheme::rosePine() { return presetThemes().rosePine; }

const std::vector<HalvoraTheme>& HalvoraTheme::presets() { return presetThemes().list; }

const HalvoraTheme& HalvoraTheme::theme(std::string_view id)
{
    for (const auto& theme : presets())
        if (theme.id() == id) return theme;
    return system();
}

}  // namespace zentrol
