#include "halvora/HalvoraThemeStore.h"

#include <QApplication>

#include <memory>
#include <mutex>

#include "core/common/SettingsKeys.h"
#include "platform/sim/InMemorySettingsStore.h"

namespace zentrol {

namespace {

struct Registered {
    std::mutex mutex;
    HalvoraTheme theme = HalvoraTheme::system();
};

Registered& halvoraThemeStoreRegistered()
{
    static Registered value;
    return value;
}

SettingsStore*& sharedSettings()
{
    static SettingsStore* settings = nullptr;
    return settings;
}

}  // namespace

HalvoraThemeStore::HalvoraThemeStore(SettingsStore& settings, QObject* parent) : QObject(parent), settings_(settings)
{
    themeID_ = settings_.stringValue(SettingsKeys::halvoraTheme).value_or(std::string(HalvoraTheme::systemID));
    const auto stored = settings_.stringValue(SettingsKeys::halvoraAppearance);
    mode_ = stored ? fromRawValue<HalvoraAppearanceMode>(*stored).value_or(HalvoraAppearanceMode::system)
                   : HalvoraAppearanceMode::system;
    registerTheme(currentTheme());
}

void HalvoraThemeStore::useSettings(SettingsStore& settings) { sharedSettings() = &settings; }

HalvoraThemeStore& HalvoraThemeStore::shared()
{
    static HalvoraThemeStore* store = [] {
        SettingsStore* settings = sharedSettings();
        if (!settings) {
            static InMemorySettingsStore memory;
            settings = &memory;
        }
        return new HalvoraThemeStore(*settings);
    }();
    return *store;
}

void HalvoraThemeStore::setThemeID(const std::string& id)
{
    if (id == themeID_) return;
    themeID_ = id;
    settings_.setString(SettingsKeys::halvoraTheme, id);
    apply();
    emit themeIDChanged();
}

void HalvoraThemeStore::setMode(HalvoraAppearanceMode mode)
{
    if (mode == mode_) return;
    mode_ = mode;
    settings_.setString(SettingsKeys::halvoraAppearance, std::string(rawValue(mode)));
    apply();
    emit modeChanged();
}

std::optional<HalvoraColorScheme> HalvoraThemeStore::appearanceName() const
{
    const auto& theme = currentTheme();
    if (!theme.light()) return HalvoraColorScheme::dark;
    if (!theme.dark()) return HalvoraColorScheme::light;
    switch (mode_) {
    case HalvoraAppearanceMode::system: return std::nullopt;
    case HalvoraAppearanceMode::light: return HalvoraColorScheme::light;
    case HalvoraAppearanceMode::dark: return HalvoraColorScheme::dark;
    }
    return std::nullopt;
}

void HalvoraThemeStore::apply()
{
    registerTheme(currentTheme());
    if (!qApp) return;
    HalvoraEnvironment::setApplicationScheme(appearanceName());
    HalvoraEnvironment::refreshAll();
}

void HalvoraThemeStore::registerTheme(const HalvoraTheme& theme)
{
    auto& r = halvoraThemeStoreRegistered();
    std::lock_guard guard(r.mutex);
    r.theme = theme;
}

HalvoraTheme HalvoraThemeStore::registeredTheme()
{
    auto& r = halvoraThemeStoreRegistered();
    std::lock_guard guard(r.mutex);
    return r.theme;
}

}  // namespace zentrol
