#include "halvora/HalvoraEnvironment.h"

#include <QApplication>
#include <QSet>
#include <QVarLengthArray>
#include <QVariant>
#include <QWidget>

#include "halvora/HalvoraSystemColor.h"
#include "zentrol/desktop/DesktopAppearance.h"

namespace zentrol {

namespace {

constexpr const char* overridesProperty = "_halvoraEnvironment";

struct ProcessValues {
    DesktopAppearanceState desktop;
    std::optional<HalvoraColorScheme> applicationScheme;
};

ProcessValues& processValues()
{
    static ProcessValues values;
    return values;
}

// The widgets given overrides, while they exist. Looking a property up by
// name searches the widget's whole class for it first, which the views'
// paints do for every ancestor many times a second; only these few can hold
// one. Main thread only.
QSet<const QWidget*>& overridden()
{
    static QSet<const QWidget*> widgets;
    return widgets;
}

HalvoraEnvironmentNotifier& theNotifier()
{
    static auto* notifier = new HalvoraEnvironmentNotifier;
    return *notifier;
}

template <class T>
void take(T& into, const std::optional<T>& from)
{
    if (from) into = *from;
}

void apply(HalvoraEnvironment& env, const HalvoraEnvironmentOverrides& o)
{
    take(env.colorScheme, o.colorScheme);
    take(env.increasedContrast, o.increasedContrast);
    take(env.reduceMotion, o.reduceMotion);
    take(env.reduceTransparency, o.reduceTransparency);
    take(env.allowsLiquidGlass, o.allowsLiquidGlass);
    take(env.accent, o.accent);
    take(env.themeID, o.themeID);
    if (o.tint) env.tint = o.tint;
}

}  // namespace

QColor HalvoraEnvironment::tintColor() const
{
    return tint ? *tint : HalvoraSystemColor::color(HalvoraSystemColor::Role::controlAccent, isDark());
}

HalvoraEnvironment HalvoraEnvironment::process()
{
    const auto& values = processValues();
    HalvoraEnvironment env;
    const bool dark = values.applicationScheme ? *values.applicationScheme == HalvoraColorScheme::dark
                                               : values.desktop.prefersDark;
    env.colorScheme = dark ? HalvoraColorScheme::dark : HalvoraColorScheme::light;
    env.increasedContrast = values.desktop.increaseContrast;
    env.reduceMotion = values.desktop.reduceMotion;
    env.reduceTransparency = values.desktop.reduceTransparency;
    return env;
}

HalvoraEnvironment HalvoraEnvironment::of(const QWidget* widget)
{
    QVarLengthArray<const QWidget*, 8> chain;
    const auto& withOverrides = overridden();
    if (!withOverrides.isEmpty())
        for (const QWidget* w = widget; w; w = w->parentWidget())
            if (withOverrides.contains(w)) chain.push_back(w);
    HalvoraEnvironment env = process();
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const QVariant value = (*it)->property(overridesProperty);
        if (value.isValid()) apply(env, value.value<HalvoraEnvironmentOverrides>());
    }
    return env;
}

void HalvoraEnvironment::setDesktop(const DesktopAppearanceState& state)
{
    if (processValues().desktop == state) return;
    processValues().desktop = state;
    refreshAll();
}

DesktopAppearanceState HalvoraEnvironment::desktop() { return processValues().desktop; }

void HalvoraEnvironment::follow(DesktopAppearance& desktop)
{
    setDesktop(desktop.state());
    QObject::connect(&desktop, &DesktopAppearance::changed, &theNotifier(),
                     [](const DesktopAppearanceState& state) { setDesktop(state); });
}

void HalvoraEnvironment::setApplicationScheme(std::optional<HalvoraColorScheme> scheme)
{
    if (processValues().applicationScheme == scheme) return;
    processValues().applicationScheme = scheme;
    refreshAll();
}

std::optional<HalvoraColorScheme> HalvoraEnvironment::applicationScheme() { return processValues().applicationScheme; }

HalvoraEnvironmentOverrides HalvoraEnvironment::overrides(const QWidget* widget)
{
    const QVariant value = widget ? widget->property(overridesProperty) : QVariant();
    return value.isValid() ? value.value<HalvoraEnvironmentOverrides>() : HalvoraEnvironmentOverrides{};
}

void HalvoraEnvironment::modify(QWidget* widget, const std::function<void(HalvoraEnvironmentOverrides&)>& change)
{
    if (!widget) return;
    auto o = overrides(widget);
    change(o);
    if (!overridden().contains(widget)) {
        overridden().insert(widget);
        QObject::connect(widget, &QObject::destroyed, &theNotifier(), [widget] { overridden().remove(widget); });
    }
    widget->setProperty(overridesProperty, QVariant::fromValue(o));
    refresh(widget);
    emit theNotifier().changed();
}

void HalvoraEnvironment::refresh(QWidget* widget)
{
    if (!widget) return;
    widget->update();
    for (QWidget* child : widget->findChildren<QWidget*>()) child->update();
}

void HalvoraEnvironment::refreshAll()
{
    if (qApp)
        for (QWidget* w : QApplication::topLevelWidgets()) refresh(w);
    emit theNotifier().changed();
}

QObject* HalvoraEnvironment::notifier() { return &theNotifier(); }

}  // namespace zentrol
