#include "Zentrol/Inspector/ProcessIconView.h"

#include <QPainter>

#include "Zentrol/Live/ProcessMonitor.h"
#include "Zentrol/Views/IconProvider.h"
#include "Zentrol/ProcessList/ProcessRowPainter.h"
#include "Zentrol/Views/HUDTheme.h"

namespace zentrol {

ProcessIconView::ProcessIconView(const ProcessRow& row, int32_t appPID, const ProcessMonitor& monitor, QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(40, 40);
    const auto& apps = monitor.runningApps();
    const auto app = apps.find(appPID);
    icon_ = IconProvider::shared().icon(row, app == apps.end() ? nullptr : &app->second, monitor.desktopEntries());
}

void ProcessIconView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    // Without an icon theme the list's terminal stand-in keeps the slot from
    // looking empty.
    if (icon_.isNull())
        ProcessRowPainter::paintGenericExecutable(p, QRectF(rect()).adjusted(6, 8, -6, -8), HUDTheme::of(this).textTertiary());
    else
        icon_.paint(&p, rect().adjusted(2, 2, -2, -2));
}

}  // namespace zentrol
