#pragma once

#include <QObject>

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/common/EnumRaw.h"
#include "halvora/HalvoraEnvironment.h"
#include "halvora/HalvoraTheme.h"

namespace zentrol {

class SettingsStore;

enum class HalvoraAppearanceMode { system, light, dark };

constexpr std::string_view rawValue(HalvoraAppearanceMode m)
{
    switch (m) {
    case HalvoraAppearanceMode::system: return "system";
    case HalvoraAppearanceMode::light: return "light";
    case HalvoraAppearanceMode::dark: return "dark";
    }
    return "system";
}

// The mode's identity in pickers: its raw value.
constexpr std::string_view id(HalvoraAppearanceMode m) { return rawValue(m); }
// "System", "Light", "Dark".
constexpr std::string_view title(HalvoraAppearanceMode m)
{
    switch (m) {
    case HalvoraAppearanceMode::system: return "System";
    case HalvoraAppearanceMode::light: return "Light";
    case HalvoraAppearanceMode::dark: return "Dark";
    }
    return "System";
}

template <>
struct EnumCases<HalvoraAppearanceMode> {
    static constexpr std::array all{HalvoraAppearanceMode::system, HalvoraAppearanceMode::light,
                                    HalvoraAppearanceMode::dark};
};

// The chosen theme and appearance mode, kept in settings and applied to the
// running app. Used on the GUI thread; the registered theme alone is read
// from any thread.
class HalvoraThemeStore : public QObject {
    Q_OBJECT
public:
    // Reads both settings and registers the stored theme; touches no window.
    explicit HalvoraThemeStore(SettingsStore& settings, QObject* parent = nullptr);

    // The process's store. `useSettings` picks its settings store before the
    // first use; without one the store keeps its choices in memory only.
    static HalvoraThemeStore& shared();
    static void useSettings(SettingsStore& settings);

    const std::string& themeID() const { return themeID_; }
    void setThemeID(const std::string& id);
    HalvoraAppearanceMode mode() const { return mode_; }
    void setMode(HalvoraAppearanceMode mode);

    const HalvoraTheme& currentTheme() const { return HalvoraTheme::theme(themeID_); }
    // The appearance the app is held in; none follows the desktop.
    std::optional<HalvoraColorScheme> appearanceName() const;

    // Registers the current theme, sets the app's appearance and redraws
    // every window. Without an application object only the first step runs.
    void apply();

    // The theme the dynamic colours read, copied under its lock.
    static HalvoraTheme registeredTheme();
    // Makes `theme` the one the dynamic colours read, under the same lock,
    // without changing the stored choice (snapshot mode borrows it).
    static void registerTheme(const HalvoraTheme& theme);

signals:
    void themeIDChanged();
    void modeChanged();

private:
    SettingsStore& settings_;
    std::string themeID_;
    HalvoraAppearanceMode mode_ = HalvoraAppearanceMode::system;
};

}  // namespace zentrol
