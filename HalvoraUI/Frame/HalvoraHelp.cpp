#include "halvora/HalvoraHelp.h"

#include <QAction>
#include <QDesktopServices>
#include <QMenu>
#include <QPointer>

#include "halvora/HalvoraLinks.h"

namespace zentrol {

namespace {

// Marks the actions a help section owns, so a rebuild removes exactly them.
constexpr const char* ownedProperty = "halvoraHelpLink";

void list(QMenu* menu)
{
    for (QAction* a : menu->actions()) {
        if (a->property(ownedProperty).toBool()) {
            menu->removeAction(a);
            a->deleteLater();
        }
    }
    auto* opener = static_cast<HalvoraLinkOpener*>(HalvoraHelpMenu::sharedOpener());
    for (const HalvoraHelpLink& link : HalvoraHelpLink::forCurrentApp()) {
        if (link.startsSection) menu->addSeparator()->setProperty(ownedProperty, true);
        QAction* item = menu->addAction(link.title);
        item->setProperty(ownedProperty, true);
        item->setData(link.url);
        QObject::connect(item, &QAction::triggered, opener, [opener, item] { opener->open(item); });
    }
}

}  // namespace

std::vector<HalvoraHelpLink> HalvoraHelpLink::all(const QString& appID, const QString& appName)
{
    return {
        {appName + QStringLiteral(" Documentation"), QStringLiteral("Docs"), HalvoraLinks::docs(appID), false},
        {appName + QStringLiteral(" Guides"), QStringLiteral("Guides"), HalvoraLinks::guides(appID), false},
        {QStringLiteral("Contact Support"), QStringLiteral("Support"), HalvoraLinks::support(), false},
        {QStringLiteral("Halvora Website"), QStringLiteral("Website"), HalvoraLinks::website(), true},
        {QStringLiteral("Terms of Use"), QStringLiteral("Terms"), HalvoraLinks::terms(), false},
        {QStringLiteral("Privacy Policy"), QStringLiteral("Privacy"), HalvoraLinks::privacy(), false},
    };
}

std::vector<HalvoraHelpLink> HalvoraHelpLink::forCurrentApp()
{
    const HalvoraAppIdentity app = HalvoraAppIdentity::current();
    return all(app.slug, app.name);
}

void HalvoraLinkOpener::open(QAction* item)
{
    if (!item) return;
    const QVariant data = item->data();
    if (data.typeId() != QMetaType::QUrl) return;
    QDesktopServices::openUrl(data.toUrl());
}

namespace HalvoraHelpMenu {

QObject* sharedOpener()
{
    static auto* opener = new HalvoraLinkOpener;
    return opener;
}

void addItems(QMenu* menu)
{
    list(menu);
    const QPointer<QMenu> guarded(menu);
    QObject::connect(menu, &QMenu::aboutToShow, menu, [guarded] {
        if (guarded) list(guarded);
    });
}

void install(QMenu* helpMenu)
{
    helpMenu->addSeparator();
    addItems(helpMenu);
}

QAction* makeItem(const QString& title, QObject* parent)
{
    auto* submenu = new QMenu(title);
    auto* item = new QAction(title, parent);
    item->setMenu(submenu);
    // The submenu has no parent widget: it goes with the item.
    QObject::connect(item, &QObject::destroyed, submenu, &QObject::deleteLater);
    addItems(submenu);
    return item;
}

}  // namespace HalvoraHelpMenu

}  // namespace zentrol
