#pragma once

#include <QObject>
#include <QPointer>

#include <optional>

#include "halvora/HalvoraEnvironment.h"

class QWidget;

namespace zentrol {

class HalvoraThemeStore;

// Themes a window from a theme store: publishes the theme's identifier,
// tints with the theme's accent, holds the window light or dark when the
// theme or the appearance mode asks for it, and gives Qt's own widgets a
// palette made of the theme's colours. Follows the store's changes.
class HalvoraThemed : public QObject {
    Q_OBJECT
public:
    HalvoraThemed(QWidget* window, HalvoraThemeStore& store);

private:
    void update();

    QPointer<QWidget> window_;
    HalvoraThemeStore& store_;
};

// Process-wide switch for `halvoraThemedIfEnabled`; starts on.
extern bool halvoraThemingEnabled;

HalvoraThemed* halvoraThemed(QWidget* window, HalvoraThemeStore& store);
HalvoraThemed* halvoraThemed(QWidget* window);
// As `halvoraThemed` with the shared store, or nothing while the switch is off.
HalvoraThemed* halvoraThemedIfEnabled(QWidget* window);

}  // namespace zentrol
