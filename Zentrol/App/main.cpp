#include <QApplication>

#include "Zentrol/App/PlaceholderWindow.h"
#include "Zentrol/App/QuitOnSignal.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Zentrol");
    QApplication::setOrganizationDomain("halvora.com");
    zentrol::app::quitOnTerminationSignals();
    zentrol::app::PlaceholderWindow window;
    window.show();
    return QApplication::exec();
}
