#pragma once

#include <QColor>
#include <QMetaType>
#include <QObject>

#include <functional>
#include <optional>
#include <string>

#include "halvora/HalvoraAccent.h"

class QWidget;

namespace zentrol {

struct DesktopAppearanceState;
class DesktopAppearance;

enum class HalvoraColorScheme { light, dark };

// Values a widget sets for itself and everything inside it; absent fields
// are inherited from the parent, and at the top from the process.
struct HalvoraEnvironmentOverrides {
    std::optional<HalvoraColorScheme> colorScheme;
    std::optional<bool> increasedContrast;
    std::optional<bool> reduceMotion;
    std::optional<bool> reduceTransparency;
    std::optional<bool> allowsLiquidGlass;
    std::optional<HalvoraAccent> accent;
    std::optional<std::string> themeID;
    std::optional<QColor> tint;
};

// What a kit widget draws with: the appearance, the accessibility settings
// and the values set by modifiers above it.
struct HalvoraEnvironment {
    HalvoraColorScheme colorScheme = HalvoraColorScheme::light;
    bool increasedContrast = false;
    bool reduceMotion = false;
    bool reduceTransparency = false;
    bool allowsLiquidGlass = true;
    HalvoraAccent accent = HalvoraAccent::violet();
    std::string themeID = "system";
    std::optional<QColor> tint;

    bool isDark() const { return colorScheme == HalvoraColorScheme::dark; }
    // The tint, or the platform's accent colour when nothing set one.
    QColor tintColor() const;

    // The environment at `widget`: the process values with every override
    // from the top-level window down to the widget applied.
    static HalvoraEnvironment of(const QWidget* widget);
    // The process values alone.
    static HalvoraEnvironment process();

    // The desktop's appearance and accessibility settings (with the user's
    // overrides already applied by the desktop adapter).
    static void setDesktop(const DesktopAppearanceState& state);
    // What the desktop says, whatever the app holds: what a panel of the
    // desktop is drawn in.
    static DesktopAppearanceState desktop();
    // Takes the desktop's values now and whenever they change.
    static void follow(DesktopAppearance& desktop);
    // The app-wide appearance: none follows the desktop.
    static void setApplicationScheme(std::optional<HalvoraColorScheme> scheme);
    static std::optional<HalvoraColorScheme> applicationScheme();

    static void modify(QWidget* widget, const std::function<void(HalvoraEnvironmentOverrides&)>& change);
    static HalvoraEnvironmentOverrides overrides(const QWidget* widget);

    // Repaints every window after a process-wide change.
    static void refreshAll();
    // Repaints `widget` and everything inside it.
    static void refresh(QWidget* widget);
    // Emits `changed` whenever any environment value may have changed.
    static QObject* notifier();
};

// Fires when the process values or any override change.
class HalvoraEnvironmentNotifier : public QObject {
    Q_OBJECT
signals:
    void changed();
};

}  // namespace zentrol

Q_DECLARE_METATYPE(zentrol::HalvoraEnvironmentOverrides)
