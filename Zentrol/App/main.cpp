#include <QApplication>

#include "Zentrol/App/PlaceholderWindow.h"
#include "Zentrol/App/QuitOnSignal.h"
#include "Zentrol/TrafficEngine/SystemProxyLaunchRecovery.h"
#include "core/common/ZentrolPaths.h"
#include "platform/linux/ProcessStartTime.h"

int main(int argc, char** argv)
{
    // Before any start time is read: the pause journal of an earlier run
    // must compare start times computed from the same boot time.
    zentrol::ProcessStartTime::shared().keepBootTimeIn(zentrol::ZentrolPaths::bootTimeFile());
    QApplication app(argc, argv);
    QApplication::setApplicationName("Zentrol");
    QApplication::setOrganizationDomain("halvora.com");
    zentrol::app::quitOnTerminationSignals();
    // Web proxies a crash left pointing at the inspector are put back, and
    // quitting puts back whatever this run points at it.
    zentrol::SystemProxyLaunchRecovery::recoverAtLaunch(QApplication::arguments());
    zentrol::app::PlaceholderWindow window;
    window.show();
    return QApplication::exec();
}
