#include "Zentrol/App/QuitConfirmationDialog.h"

#include <QMessageBox>
#include <QPushButton>

namespace zentrol {

void QuitConfirmationDialog::confirm(const std::string& message, std::function<void(bool)> answer)
{
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Zentrol"), QString::fromStdString(message));
    box->setAttribute(Qt::WA_DeleteOnClose);
    auto* proceed = box->addButton(QStringLiteral("Continue"), QMessageBox::AcceptRole);
    box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box->setDefaultButton(proceed);
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    QObject::connect(box, &QMessageBox::finished, box, [box, proceed, answer = std::move(answer)](int) {
        answer(box->clickedButton() == proceed);
    });
    box->open();
    box->raise();
    box->activateWindow();
}

}  // namespace zentrol
