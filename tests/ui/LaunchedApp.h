#pragma once

#include <memory>

#include "Zentrol/App/AppInstance.h"
#include "Zentrol/App/ZentrolApp.h"

namespace zentrol {
class MainWindow;
}

namespace zentrol::test {

// The composed app as the user starts it: its single-instance channel taken
// first, then the app made and launched with its window. The app goes
// before the channel, and the welcome's window host is finished after it.
class LaunchedApp {
public:
    LaunchedApp() = default;
    ~LaunchedApp();
    LaunchedApp(const LaunchedApp&) = delete;
    LaunchedApp& operator=(const LaunchedApp&) = delete;

    // False, with `app` left empty, when the channel could not be taken.
    bool launch();
    // Its main window, once made.
    MainWindow* mainWindow() const;

    AppInstance instance;
    std::unique_ptr<ZentrolApp> app;
};

}  // namespace zentrol::test
