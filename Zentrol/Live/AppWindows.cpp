#include "Zentrol/Live/AppWindows.h"

#include <QApplication>
#include <QWidget>

namespace zentrol {

AppWindows::~AppWindows()
{
    for (auto& [id, window] : windows_) delete window.data();
}

void AppWindows::registerScene(const std::string& id, Factory factory) { factories_[id] = std::move(factory); }

QWidget* AppWindows::ensure(const std::string& id)
{
    if (const auto it = windows_.find(id); it != windows_.end() && it->second) return it->second;
    const auto factory = factories_.find(id);
    if (factory == factories_.end()) return nullptr;
    QWidget* window = factory->second();
    if (!window) return nullptr;
    window->setObjectName(QString::fromStdString(id));
    windows_[id] = window;
    emit windowCreated(QString::fromStdString(id), window);
    return window;
}

void AppWindows::openWindow(const std::string& id)
{
    QWidget* window = ensure(id);
    if (!window) return;
    if (window->isMinimized()) window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
    // Its own dialogs stay above it, with or without a window manager.
    for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isWindow() && child->isVisible()) child->raise();
}

void AppWindows::openAtLaunch(const std::string& id)
{
    if (id == mainID && suppressLaunch_) {
        // Consumed: a later opening of the main window is not kept closed.
        suppressLaunch_ = false;
        return;
    }
    openWindow(id);
}

QWidget* AppWindows::findWindow(std::string_view prefix) const
{
    for (const auto& [id, window] : windows_)
        if (window && std::string_view(id).starts_with(prefix) && (window->isVisible() || window->isMinimized()))
            return window;
    return nullptr;
}

QWidget* AppWindows::window(const std::string& id) const
{
    const auto it = windows_.find(id);
    return it == windows_.end() ? nullptr : it->second.data();
}

}  // namespace zentrol
