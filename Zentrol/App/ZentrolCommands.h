#pragma once

#include <QObject>
#include <QMenu>
#include <QPointer>

#include <functional>

class QAction;
class QMenu;
class QMenuBar;

namespace zentrol {

class AppWindows;
class ProcessMonitor;
class ZentrolNavigation;

// The application's menu commands, on the main window's menu bar:
//   File: Settings… (Ctrl+,), the export commands, Close Window, Quit Zentrol (Ctrl+Q)
//   View: Refresh Now (Ctrl+R), Command Palette… (Ctrl+K), Show/Hide Inspector (Ctrl+Alt+I)
//   Go:   one item per section, Ctrl+1 … Ctrl+8
//   Help: Welcome to Zentrol, About Zentrol
// Ctrl stands where a Mac has Command. Other parts add their items with
// the insertion points below.
class ZentrolCommands : public QObject {
    Q_OBJECT
public:
    ZentrolCommands(ProcessMonitor& monitor, ZentrolNavigation& navigation, AppWindows& windows,
                    QObject* parent = nullptr);

    // Shows the welcome window (the onboarding).
    std::function<void()> showWelcome;

    void install(QMenuBar* bar);

    // Export commands go into the File menu after Settings; window commands
    // into the Window menu.
    void addExportAction(QAction* action);
    void addWindowAction(QAction* action);

    QAction* refreshAction() const { return refresh_; }
    QAction* paletteAction() const { return palette_; }
    QAction* inspectorAction() const { return inspector_; }
    QMenu* goMenu() const { return go_; }

private:
    void updateInspectorTitle();

    ProcessMonitor& monitor_;
    ZentrolNavigation& navigation_;
    AppWindows& windows_;
    QPointer<QMenu> file_;
    QPointer<QMenu> go_;
    QPointer<QMenu> window_;
    QAction* exportSection_ = nullptr;
    QAction* refresh_ = nullptr;
    QAction* palette_ = nullptr;
    QAction* inspector_ = nullptr;
};

}  // namespace zentrol
