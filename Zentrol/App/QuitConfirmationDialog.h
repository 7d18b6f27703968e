#pragma once

#include "Zentrol/App/ShortcutsActions.h"

namespace zentrol {

// Quit App's question as a message box of the app's own, answered without
// blocking the event loop: "Continue" goes on, "Cancel" or closing stops.
class QuitConfirmationDialog final : public QuitConfirmation {
public:
    void confirm(const std::string& message, std::function<void(bool confirmed)> answer) override;
};

}  // namespace zentrol
