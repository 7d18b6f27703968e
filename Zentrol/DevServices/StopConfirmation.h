#pragma once

#include <QObject>
#include <QMessageBox>
#include <QPointer>

#include <optional>
#include <string>

#include "services/PortScan.h"

class QWidget;

namespace zentrol {

// Asks before a listed process is stopped, then sends SIGTERM only to the
// process the list showed (its identity from the scan), and reports a
// failure in an alert. Non-blocking: the dialog is window-modal.
class StopConfirmation : public QObject {
    Q_OBJECT
public:
    StopConfirmation(QWidget* host, int32_t ownPID);

    void request(StopTarget target);
    // The open question, if any (for tests and screenshots).
    QMessageBox* dialog() const { return dialog_; }
    const std::optional<StopTarget>& pending() const { return pending_; }
    // The same as pressing the dialog's Quit button.
    void confirm();
    void cancel();
    const std::optional<std::string>& errorMessage() const { return errorMessage_; }
    QMessageBox* errorAlert() const { return alert_; }

signals:
    void finished(bool stopped);

private:
    QWidget* host_;
    int32_t ownPID_;
    std::optional<StopTarget> pending_;
    std::optional<std::string> errorMessage_;
    QPointer<QMessageBox> dialog_;
    QPointer<QMessageBox> alert_;
};

}  // namespace zentrol
