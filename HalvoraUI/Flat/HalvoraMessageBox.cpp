#include "halvora/HalvoraMessageBox.h"

#include "halvora/HalvoraButton.h"
#include "halvora/HalvoraThemed.h"

namespace zentrol {

HalvoraButton* HalvoraMessageBox::addButton(QMessageBox& box, const QString& title, QMessageBox::ButtonRole role)
{
    using Kind = HalvoraButton::Kind;
    const Kind kind = role == QMessageBox::DestructiveRole                              ? Kind::destructive
                      : role == QMessageBox::AcceptRole || role == QMessageBox::YesRole ? Kind::prominent
                                                                                        : Kind::quiet;
    // The box takes the theme's colours as the kit's buttons do, so they sit
    // on a box of the same appearance.
    if (!box.findChild<HalvoraThemed*>(QString(), Qt::FindDirectChildrenOnly)) halvoraThemedIfEnabled(&box);
    auto* button = new HalvoraButton(title, kind);
    // The button made a shortcut of the title's "&"; the title is only shown.
    button->setShortcut(QKeySequence());
    box.addButton(button, role);
    return button;
}

}  // namespace zentrol
