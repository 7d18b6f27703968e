#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <vector>

class QAction;
class QMenu;

namespace zentrol {

// One entry of the standard help links.
struct HalvoraHelpLink {
    QString title;       // in menus
    QString shortTitle;  // in the About view's link row
    QUrl url;
    bool startsSection = false;  // menus put a separator before it

    // The absolute address: no two links of the list share it.
    QString id() const { return url.toString(QUrl::FullyEncoded); }

    // Documentation, guides, support | website, terms, privacy, in that
    // order; `appName` is joined to the first two titles unchanged.
    static std::vector<HalvoraHelpLink> all(const QString& appID, const QString& appName);
    // The list for the registered HalvoraAppIdentity.
    static std::vector<HalvoraHelpLink> forCurrentApp();
};

// The help links as menu items. Every list is rebuilt from the identity
// registered at the moment the menu is shown; choosing an item opens its
// page in the desktop's browser (QDesktopServices).
namespace HalvoraHelpMenu {

// Appends the links to `menu`: a separator before "Halvora Website", none
// before the first link. The items are re-listed each time `menu` is about
// to show. This is the Help submenu's content of the menu-bar popover.
void addItems(QMenu* menu);

// The application's Help menu: after what the app already put there (its own
// help item), a separator and the links, kept current as above.
void install(QMenu* helpMenu);

// A menu item titled `title` whose submenu (also titled `title`) holds the
// links, for menus built by hand; the caller inserts it and owns it.
QAction* makeItem(const QString& title, QObject* parent);

// The one object the items' triggers go to; it lives for the whole process.
QObject* sharedOpener();

}  // namespace HalvoraHelpMenu

// The same, by the names of what they are to a menu bar: the links as a
// menu's items, and the command set that puts them in the Help menu.
namespace HalvoraHelpMenuItems {
inline void add(QMenu* menu) { HalvoraHelpMenu::addItems(menu); }
}  // namespace HalvoraHelpMenuItems
namespace HalvoraCommands {
inline void install(QMenu* helpMenu) { HalvoraHelpMenu::install(helpMenu); }
}  // namespace HalvoraCommands

// Opens the URL a chosen menu item carries in its data; ignores items that
// carry none.
class HalvoraLinkOpener : public QObject {
    Q_OBJECT
public slots:
    void open(QAction* item);
};

}  // namespace zentrol
