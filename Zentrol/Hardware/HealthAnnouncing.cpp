#include "Zentrol/Hardware/HealthAnnouncing.h"

#include <QAccessible>
#include <QEvent>
#include <QWidget>

#include "Zentrol/Live/ProcessMonitor.h"
#include "Zentrol/Live/HardwareStore.h"

namespace zentrol {

HealthAnnouncing::HealthAnnouncing(ProcessMonitor& monitor, QWidget* view)
    : QObject(view), monitor_(monitor), view_(view)
{
    view->installEventFilter(this);
    connect(&monitor_.hardware(), &HardwareStore::announcement, this, [this](const QString& sentence) {
        if (!counted_) return;
        view_->setAccessibleDescription(sentence);
        QAccessibleEvent alert(view_, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    });
    if (view->isVisible()) setCounted(true);
}

HealthAnnouncing::~HealthAnnouncing() { setCounted(false); }

void HealthAnnouncing::setCounted(bool counted)
{
    if (counted == counted_) return;
    counted_ = counted;
    monitor_.hardware().setAnnouncing(counted, monitor_.clock().now());
}

bool HealthAnnouncing::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == view_) {
        if (event->type() == QEvent::Show) setCounted(true);
        else if (event->type() == QEvent::Hide) setCounted(false);
    }
    return false;
}

}  // namespace zentrol
