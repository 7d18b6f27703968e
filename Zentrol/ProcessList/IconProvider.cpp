#include "Zentrol/ProcessList/IconProvider.h"

#include <QFileInfo>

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

}  // namespace zentrol
