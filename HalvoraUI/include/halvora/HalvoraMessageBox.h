#pragma once

#include <QMessageBox>

namespace zentrol {

class HalvoraButton;

// A message box's choices drawn with the kit's buttons, on a box themed as
// the kit's windows are.
struct HalvoraMessageBox {
    // Adds a button in the look of its role: a destructive choice reads red,
    // never as the accent default; an accepting one is the accent button, any
    // other quiet. The title is shown as written: an "&" in it is no
    // accelerator.
    static HalvoraButton* addButton(QMessageBox& box, const QString& title, QMessageBox::ButtonRole role);
};

}  // namespace zentrol
