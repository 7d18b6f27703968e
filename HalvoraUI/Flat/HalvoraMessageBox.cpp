#include "halvora/HalvoraMessageBox.h"

#include "halvora/HalvoraButton.h"

namespace zentrol {

HalvoraButton* HalvoraMessageBox::addButton(QMessageBox& box, const QString& title, QMessageBox::ButtonRole role)
{
    using Kind = HalvoraButton::Kind;
    const Kind kind = role == QMessageBox::DestructiveRole                              ? Kind::destructive
                      : role == QMessageBox::AcceptRole || role == QMessageBox::YesRole ? Kind::prominent
                                                                                        : Kind::quiet;
    auto* button = new HalvoraButton(title, kind);
    // The button made a shortcut of the title's "&"; the title is only shown.
    button->setShortcut(QKeySequence());
    box.addButton(button, role);
    return button;
}

}  // namespace zentrol
