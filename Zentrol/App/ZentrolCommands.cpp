#include "Zentrol/App/ZentrolCommands.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>

#include "Zentrol/Live/AppWindows.h"
#include "Zentrol/Live/ProcessMonitor.h"
#include "Zentrol/Live/ZentrolNavigation.h"
#include "halvora/HalvoraHelp.h"
#include "halvora/HalvoraUpdateViews.h"
#include "halvora/HalvoraUpdater.h"

namespace zentrol {

ZentrolCommands::ZentrolCommands(ProcessMonitor& monitor, ZentrolNavigation& navigation, AppWindows& windows,
                                 QObject* parent)
    : QObject(parent), monitor_(monitor), navigation_(navigation), windows_(windows)
{
}

void ZentrolCommands::install(QMenuBar* bar)
{
    file_ = bar->addMenu(QStringLiteral("&File"));
    QAction* settings = file_->addAction(QStringLiteral("Settings…"));
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    connect(settings, &QAction::triggered, this, [this] { windows_.openSettings(); });
    exportSection_ = file_->addSeparator();
    file_->addSeparator();
    QAction* close = file_->addAction(QStringLiteral("Close Window"));
    close->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    connect(close, &QAction::triggered, this, [] {
        if (QWidget* window = QApplication::activeWindow()) window->close();
    });
    QAction* quit = file_->addAction(QStringLiteral("Quit Zentrol"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quit, &QAction::triggered, qApp, &QCoreApplication::quit, Qt::QueuedConnection);

    QMenu* view = bar->addMenu(QStringLiteral("&View"));
    refresh_ = view->addAction(QStringLiteral("Refresh Now"));
    refresh_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    connect(refresh_, &QAction::triggered, this, [this] { monitor_.tick(true); });
    palette_ = view->addAction(QStringLiteral("Command Palette…"));
    palette_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    connect(palette_, &QAction::triggered, this, [this] { navigation_.setShowPalette(!navigation_.showPalette()); });
    inspector_ = view->addAction(QString());
    inspector_->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_I));
    connect(inspector_, &QAction::triggered, this, [this] { navigation_.setShowInspector(!navigation_.showInspector()); });
    connect(&navigation_, &ZentrolNavigation::showInspectorChanged, this, &ZentrolCommands::updateInspectorTitle);
    updateInspectorTitle();

    go_ = bar->addMenu(QStringLiteral("&Go"));
    int digit = 1;
    for (ZentrolSection section : EnumCases<ZentrolSection>::all) {
        const std::string_view name = title(section);
        QAction* item = go_->addAction(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
        item->setShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_0 + digit++)));
        connect(item, &QAction::triggered, this, [this, section] { navigation_.choose(section); });
    }

    window_ = bar->addMenu(QStringLiteral("&Window"));
    QAction* minimize = window_->addAction(QStringLiteral("Minimize"));
    minimize->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    connect(minimize, &QAction::triggered, this, [] {
        if (QWidget* window = QApplication::activeWindow()) window->showMinimized();
    });

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    QAction* welcome = help->addAction(QStringLiteral("Welcome to Zentrol"));
    connect(welcome, &QAction::triggered, this, [this] {
        if (showWelcome) showWelcome();
    });
    // Without an application menu on this desktop, About and the update
    // check sit in Help; the kit adds the maker's help links after them.
    help->addSeparator();
    QAction* about = help->addAction(QStringLiteral("About Zentrol"));
    connect(about, &QAction::triggered, this, [this] { windows_.openWindow(AppWindows::aboutID); });
    CheckForUpdatesCommand::install(help, about, HalvoraUpdater::shared());
    HalvoraCommands::install(help);
}

void ZentrolCommands::addExportAction(QAction* action)
{
    if (file_) file_->insertAction(exportSection_, action);
}

void ZentrolCommands::addWindowAction(QAction* action)
{
    if (window_) window_->addAction(action);
}

void ZentrolCommands::updateInspectorTitle()
{
    if (inspector_)
        inspector_->setText(navigation_.showInspector() ? QStringLiteral("Hide Inspector") : QStringLiteral("Show Inspector"));
}

}  // namespace zentrol
