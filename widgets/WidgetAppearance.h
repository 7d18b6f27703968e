#pragma once

#include <QObject>
#include <QPointer>
#include <QWindow>

#include "widgets/WidgetOptions.h"
#include "widgets/WidgetTheme.h"

namespace zentrol {
class DesktopAppearance;
}

namespace zentrol::widgets {

// What the widget is drawn in: the appearance and contrast asked for on the
// command line, or, for the automatic appearance, the desktop's colour
// scheme and high contrast, followed while the widget shows.
class WidgetAppearance : public QObject {
    Q_OBJECT
public:
    // `desktop` (none: a light desktop) must outlive this object.
    WidgetAppearance(const WidgetOptions& options, const DesktopAppearance* desktop, QObject* parent = nullptr);

    WidgetTheme theme() const;
    // Repaints `window` whenever the theme may have changed.
    void redraw(QWindow* window);

signals:
    void changed();

private:
    WidgetOptions::Appearance appearance_;
    bool increasedContrast_;
    const DesktopAppearance* desktop_;
};

}  // namespace zentrol::widgets
