#include "Zentrol/Views/IconProvider.h"

#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>

#include "Zentrol/Live/ProcessMonitor.h"

#include "platform/linux/DesktopEntries.h"
#include "zentrol/desktop/RunningApplications.h"

namespace zentrol {

IconProvider& IconProvider::shared()
{
    static IconProvider provider;
    return provider;
}

std::optional<std::string> IconProvider::entryID(const ProcessRow& row, const RunningApplication* app,
                                                 const DesktopEntries* entries)
{
    if (!entries) return std::nullopt;
    if (app && app->desktopEntryID) {
        if (const DesktopEntry* e = entries->forID(*app->desktopEntryID); e && e->icon) return e->id;
    }
    if (row.sample.path) {
        if (const DesktopEntry* e = entries->forExecutable(*row.sample.path); e && e->icon) return e->id;
    }
    return std::nullopt;
}

QIcon IconProvider::genericExecutable()
{
    if (!generic_) generic_ = QIcon::fromTheme(QStringLiteral("application-x-executable"));
    return *generic_;
}

QIcon IconProvider::icon(const ProcessRow& row, const RunningApplication* app, const DesktopEntries* entries)
{
    const auto id = entryID(row, app, entries);
    if (!id) return genericExecutable();
    if (auto it = byEntry_.find(*id); it != byEntry_.end()) return it->second;
    const DesktopEntry* entry = entries->forID(*id);
    const QString name = QString::fromStdString(*entry->icon);
    QIcon icon = QFileInfo(name).isAbsolute() ? QIcon(name) : QIcon::fromTheme(name);
    if (icon.isNull()) icon = genericExecutable();
    if (byEntry_.size() >= cacheLimit) byEntry_.clear();
    byEntry_.emplace(*id, icon);
    return icon;
}

std::optional<QIcon> IconProvider::icon(const ProcessMonitor& monitor, int32_t pid)
{
    const ProcessRow* row = monitor.row(pid);
    if (!row) return std::nullopt;
    const auto& apps = monitor.runningApps();
    const auto app = apps.find(pid);
    return icon(*row, app == apps.end() ? nullptr : &app->second, monitor.desktopEntries());
}

void IconProvider::paintStandIn(QPainter& painter, const QRectF& box, const QColor& color)
{
    // A terminal window: the stand-in when the icon theme has no icon.
    const QRectF r = box.adjusted(1, 2, -1, -2);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color, 1));
    painter.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    const qreal s = r.height();
    QPainterPath prompt;
    prompt.moveTo(r.left() + s * 0.22, r.top() + s * 0.3);
    prompt.lineTo(r.left() + s * 0.42, r.top() + s * 0.5);
    prompt.lineTo(r.left() + s * 0.22, r.top() + s * 0.7);
    painter.setPen(QPen(color, 1.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(prompt);
    painter.drawLine(QPointF(r.left() + s * 0.5, r.top() + s * 0.72), QPointF(r.right() - s * 0.2, r.top() + s * 0.72));
}

void IconProvider::paint(QPainter& painter, const QIcon& icon, const QRectF& box, const QColor& standInColor)
{
    if (icon.isNull()) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        paintStandIn(painter, box, standInColor);
        painter.restore();
        return;
    }
    icon.paint(&painter, box.toAlignedRect());
}

}  // namespace zentrol
