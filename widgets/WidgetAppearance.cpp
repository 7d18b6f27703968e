#include "widgets/WidgetAppearance.h"

#include "zentrol/desktop/DesktopAppearance.h"

namespace zentrol::widgets {

WidgetAppearance::WidgetAppearance(const WidgetOptions& options, const DesktopAppearance* desktop, QObject* parent)
    : QObject(parent), appearance_(options.appearance), increasedContrast_(options.increasedContrast), desktop_(desktop)
{
    if (desktop_) connect(desktop_, &DesktopAppearance::changed, this, &WidgetAppearance::changed);
}

WidgetTheme WidgetAppearance::theme() const
{
    const DesktopAppearanceState desktop = desktop_ ? desktop_->state() : DesktopAppearanceState{};
    bool dark = appearance_ == WidgetOptions::Appearance::dark;
    if (appearance_ == WidgetOptions::Appearance::automatic) dark = desktop.prefersDark;
    return {dark, increasedContrast_ || desktop.increaseContrast};
}

void WidgetAppearance::redraw(QWindow* window)
{
    connect(this, &WidgetAppearance::changed, window, [window = QPointer<QWindow>(window)] {
        if (window) window->requestUpdate();
    });
}

}  // namespace zentrol::widgets
