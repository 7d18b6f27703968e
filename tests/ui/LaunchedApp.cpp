#include "tests/ui/LaunchedApp.h"

#include "Zentrol/App/ZentrolOnboarding.h"
#include "Zentrol/Live/AppWindows.h"
#include "Zentrol/MainWindow/MainWindow.h"

namespace zentrol::test {

LaunchedApp::~LaunchedApp()
{
    app.reset();
    OnboardingWindowHost::shared().finish();
}

bool LaunchedApp::launch()
{
    if (!instance.listen()) return false;
    app = std::make_unique<ZentrolApp>(ZentrolApp::Options{{}, {}, false});
    app->launch(instance);
    return true;
}

MainWindow* LaunchedApp::mainWindow() const
{
    return app ? qobject_cast<MainWindow*>(app->windows().window(AppWindows::mainID)) : nullptr;
}

}  // namespace zentrol::test
