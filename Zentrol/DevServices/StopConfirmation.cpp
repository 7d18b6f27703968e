#include "Zentrol/DevServices/StopConfirmation.h"

#include <QMessageBox>
#include <QPushButton>

namespace zentrol {

StopConfirmation::StopConfirmation(QWidget* host, int32_t ownPID) : QObject(host), host_(host), ownPID_(ownPID) {}

void StopConfirmation::request(StopTarget target)
{
    if (dialog_) dialog_->close();
    const QString name = QString::fromStdString(target.name);
    pending_ = std::move(target);
    auto* box = new QMessageBox(host_);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(QStringLiteral("Quit %1").arg(name));
    box->setText(QStringLiteral("Quit \u201C%1\u201D (PID %2)?").arg(name).arg(pending_->pid));
    box->setInformativeText(QStringLiteral("Zentrol sends SIGTERM, asking the process to exit cleanly. "
                                           "It is sent only if PID %1 still belongs to the same process.")
                                .arg(pending_->pid));
    auto* quit = box->addButton(QStringLiteral("Quit"), QMessageBox::DestructiveRole);
    box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box->setDefaultButton(quit);
    connect(quit, &QPushButton::clicked, this, &StopConfirmation::confirm);
    connect(box, &QMessageBox::rejected, this, [this] {
        if (pending_) cancel();
    });
    dialog_ = box;
    box->open();
}

void StopConfirmation::cancel()
{
    pending_.reset();
    if (dialog_) dialog_->close();
    emit finished(false);
}

void StopConfirmation::confirm()
{
    if (!pending_) return;
    const StopTarget target = *pending_;
    pending_.reset();
    if (dialog_) dialog_->close();
    const auto done = ProcessStop::terminate(target, ownPID_);
    if (done) {
        errorMessage_.reset();
        emit finished(true);
        return;
    }
    errorMessage_ = done.error();
    auto* alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("Couldn't signal the process"),
                                  QStringLiteral("Couldn't signal the process"), QMessageBox::Ok, host_);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    alert->setInformativeText(QString::fromStdString(*errorMessage_));
    alert_ = alert;
    alert->open();
    emit finished(false);
}

}  // namespace zentrol
