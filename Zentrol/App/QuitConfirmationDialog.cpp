#include "Zentrol/App/QuitConfirmationDialog.h"

#include <memory>

#include "Zentrol/Views/SignalConfirmation.h"

namespace zentrol {

void QuitConfirmationDialog::confirm(const std::string& message, std::function<void(bool)> answer)
{
    auto proceeded = std::make_shared<bool>(false);
    auto* box = new ConfirmationAlert(QStringLiteral("Zentrol"), QString::fromStdString(message),
                                      {{QStringLiteral("Cancel"), false, {}},
                                       {QStringLiteral("Continue"), false, [proceeded] { *proceeded = true; }}},
                                      nullptr);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    QObject::connect(box, &QDialog::finished, box, [proceeded, answer = std::move(answer)](int) { answer(*proceeded); });
    box->open();
    box->raise();
    box->activateWindow();
}

}  // namespace zentrol
