#include "halvora/HalvoraOnboardingModel.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace zentrol {

HalvoraOnboardingModel::HalvoraOnboardingModel(Probe probe, QObject* parent) : QObject(parent), probe_(std::move(probe))
{
    if (probe_) permissions_ = probe_();
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive) applicationDidBecomeActive();
        });
    }
}

HalvoraOnboardingModel::HalvoraOnboardingModel(int64_t page, std::vector<HalvoraOnboardingPermission> permissions,
                                               QObject* parent)
    : QObject(parent), page_(std::clamp<int64_t>(page, 0, pageCount - 1)), permissions_(std::move(permissions))
{
}

void HalvoraOnboardingModel::setPage(int64_t page)
{
    if (page == page_) return;
    page_ = page;
    emit pageChanged();
}

int64_t HalvoraOnboardingModel::pendingPermissionCount() const
{
    return std::count_if(permissions_.begin(), permissions_.end(),
                         [](const HalvoraOnboardingPermission& p) { return p.needsAction(); });
}

void HalvoraOnboardingModel::refresh()
{
    if (!probe_) return;
    permissions_ = probe_();
    emit permissionsChanged();
}

void HalvoraOnboardingModel::refreshSoon()
{
    QTimer::singleShot(0, this, [this] { refresh(); });
}

void HalvoraOnboardingModel::openSystemSettings(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty()) return;
    QDesktopServices::openUrl(url);
}

}  // namespace zentrol
