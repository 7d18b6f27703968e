#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>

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
// followed as they change. A Bool setting under each accessibility key wins
// over the desktop; the desktop has no reduce-transparency setting, so only
// the setting turns that on. Reads are asynchronous: until the portal
// answers (or when there is none) the desktop counts as light with every
// accessibility setting off.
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

signals:
    void changed(const zentrol::DesktopAppearanceState& state);

private slots:
    void onSettingChanged(const QDBusMessage& message);

private:
    void read(const QString& ns, const QString& key);
    void take(const QString& ns, const QString& key, const QVariant& value);
    void publishIfChanged();
    std::optional<bool> override(std::string_view key) const;

    SettingsStore* settings_;
    QDBusConnection bus_;
    int observerToken_ = 0;
    DesktopAppearanceState desktop_;
    bool highContrast_ = false;
    bool portalContrast_ = false;
    DesktopAppearanceState published_;
};

}  // namespace zentrol

Q_DECLARE_METATYPE(zentrol::DesktopAppearanceState)
