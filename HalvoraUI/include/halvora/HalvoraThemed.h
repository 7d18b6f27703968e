#pragma once

#include <QObject>
#include <QPointer>

#include <QColor>
#include <QPalette>

#include <memory>
#include <optional>

#include "halvora/HalvoraEnvironment.h"
#include "halvora/HalvoraPalette.h"
#include "halvora/HalvoraStyle.h"

class QLineEdit;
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

    // The one palette Qt's own widgets draw with under a theme palette:
    // window and section backgrounds, fields and their placeholders, menus,
    // dialogs, tooltips and scroll bars. `tint` replaces the accent.
    static QPalette qtPalette(const HalvoraPalette& palette, std::optional<QColor> tint);

private:
    void update();

    QPointer<QWidget> window_;
    HalvoraThemeStore& store_;
};

// Keeps the application's palette, which what opens in a window of its own
// draws with (menus, file dialogs, tooltips), on the store's theme in the
// appearance the app shows, and the kit's style (its scroll bars and check
// boxes) on every widget; gives back the palette and style it found when
// destroyed.
class HalvoraApplicationThemed : public QObject {
    Q_OBJECT
public:
    explicit HalvoraApplicationThemed(HalvoraThemeStore& store);
    ~HalvoraApplicationThemed() override;

private:
    void update();

    HalvoraThemeStore& store_;
    QPalette found_;
    std::unique_ptr<HalvoraStyleHolder> style_;
};

// A text field drawn on the card it sits in: no frame or fill of its own, its
// text and placeholder in the colours of the window it is in.
void halvoraPlainField(QLineEdit* field);

// Process-wide switch for `halvoraThemedIfEnabled`; starts on.
extern bool halvoraThemingEnabled;

HalvoraThemed* halvoraThemed(QWidget* window, HalvoraThemeStore& store);
HalvoraThemed* halvoraThemed(QWidget* window);
// As `halvoraThemed` with the shared store, or nothing while the switch is off.
HalvoraThemed* halvoraThemedIfEnabled(QWidget* window);

}  // namespace zentrol
