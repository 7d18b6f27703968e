#pragma once

#include <QColor>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <string>

#include "Zentrol/MenuBar/MenuBarGlyph.h"

namespace zentrol {

// One item of the system's status area (a tray icon here). Items are only
// ever hidden, never removed, so each keeps its place.
class StatusItem {
public:
    virtual ~StatusItem() = default;
    virtual void setVisible(bool visible) = 0;
    virtual bool isVisible() const = 0;
    virtual void setImage(const MenuBarImage& image) = 0;
    // What the item says when hovered or read aloud: the reading in words.
    virtual void setToolTip(const QString& text) = 0;
    // Where the item sits on screen, in global coordinates; empty when the
    // status area does not say.
    virtual QRect geometry() const = 0;

    // A click on the item (the primary button).
    std::function<void()> onClick;
};

// The status area the menu bar puts its items in.
class StatusBarHost {
public:
    virtual ~StatusBarHost() = default;
    // A new item, shown, remembered under `autosaveName`.
    virtual std::unique_ptr<StatusItem> createItem(const std::string& autosaveName) = 0;
    // Whether the desktop offers a status area at all.
    virtual bool isAvailable() const = 0;
    // The colour template images take there: the panel's text colour.
    virtual QColor templateTint() const = 0;
    // A level colour as it shows there: its own where it stands out from
    // the panel, else its hue darkened or lightened just enough (3:1).
    virtual QColor levelTint(const QColor& color) const { return color; }
};

// The desktop's system tray: one QSystemTrayIcon per item. Tray icons are
// square, so each image is centred in a square icon of its own width; the
// reading travels in the tooltip. Images are drawn in the panel's colours,
// never the app's theme: the tray's own where it publishes them, otherwise
// those of the desktop's colour scheme.
class TrayStatusBarHost final : public StatusBarHost {
public:
    // What the panel is drawn in and draws its icons in.
    struct Panel {
        QColor text;
        // A panel a little nearer the text's than most, so what stands out
        // from it stands out from the panel itself.
        QColor background;
    };
    static Panel panel();

    std::unique_ptr<StatusItem> createItem(const std::string& autosaveName) override;
    bool isAvailable() const override;
    QColor templateTint() const override;
    QColor levelTint(const QColor& color) const override;
};

}  // namespace zentrol
