#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>

#include <functional>
#include <optional>
#include <string_view>

namespace zentrol {

class SettingsStore;

struct DesktopAppearanceState {
    bool prefersDark = false;
    bool increaseContrast = false;
    bool reduceMotion = false;
    bool reduceTransparency = false;

    friend bool operator==(const DesktopAppearanceState&, const DesktopAppearanceState&) = default;
};

// The desktop's colour scheme and accessibility settings, read from the XDG
// desktop portal (the appearance namespace and GNOME's interface keys) and
// followed as they change. Where no portal answers for the colour scheme,
// GNOME's own settings are read with gsettings, again whenever dconf says
// they changed. A Bool setting under each accessibility key wins over the
// desktop; the desktop has no reduce-transparency setting, so only the
// setting turns that on. Reads are asynchronous: until the desktop answers
// (or when nothing does) it counts as light with every accessibility
// setting off.
class DesktopAppearance : public QObject {
    Q_OBJECT
public:
    // `settings` must outlive this object.
    explicit DesktopAppearance(SettingsStore* settings, QDBusConnection bus = QDBusConnection::sessionBus(),
                               QObject* parent = nullptr);
    ~DesktopAppearance() override;

    // The desktop's values with the settings' overrides applied.
    DesktopAppearanceState state() const;
    // What the desktop alone says.
    DesktopAppearanceState desktopState() const { return desktop_; }
    // Whether a first reading is still on its way.
    bool isReading() const { return pending_ > 0; }
    // Lets events run until the first readings have answered, for at most
    // `timeoutMs`; says whether they did. For a program that draws once.
    bool waitForFirstReading(int timeoutMs);

    // What GNOME's settings say, from gsettings' printed values (GVariant
    // text: "'prefer-dark'", "true"); none where a value says nothing.
    static std::optional<bool> gnomePrefersDark(const QString& colorScheme, const QString& gtkTheme);

signals:
    void changed(const zentrol::DesktopAppearanceState& state);
    // The first readings have all answered.
    void firstReadingDone();

private slots:
    void onSettingChanged(const QDBusMessage& message);
    void onDconfChanged(const QDBusMessage& message);

private:
    void read(const QString& ns, const QString& key);
    void readGnomeSettings();
    void gsettings(const QString& schema, const QString& key, std::function<void(std::optional<QString>)> then);
    void readingDone();
    void take(const QString& ns, const QString& key, const QVariant& value);
    void publishIfChanged();
    std::optional<bool> override(std::string_view key) const;

    SettingsStore* settings_;
    QDBusConnection bus_;
    int observerToken_ = 0;
    DesktopAppearanceState desktop_;
    bool highContrast_ = false;
    bool portalContrast_ = false;
    bool gnomeFallback_ = false;  // no portal answers for the scheme: gsettings does
    int pending_ = 0;
    DesktopAppearanceState published_;
};

}  // namespace zentrol

Q_DECLARE_METATYPE(zentrol::DesktopAppearanceState)
