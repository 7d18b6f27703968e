#include "Zentrol/MainWindow/ProcessExport.h"

#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <QStandardPaths>
#include <QTimeZone>

#include "Zentrol/Views/SignalConfirmation.h"
#include "Zentrol/Views/Localized.h"
#include "core/process/ProcessCSV.h"

namespace zentrol {

std::string ProcessExport::fileBytes(const std::vector<ProcessRow>& rows)
{
    return "\xEF\xBB\xBF" + ProcessCSV::text(rows);
}

QString ProcessExport::defaultFileName(Date date, const std::string& timeZoneID)
{
    return QString::fromStdString(ProcessCSV::fileName(date, timeZoneID));
}

QString ProcessExport::defaultFileName(Date date)
{
    return defaultFileName(date, QTimeZone::systemTimeZoneId().toStdString());
}

Expected<void, FileError> ProcessExport::write(const std::string& bytes, const QString& path)
{
    return AtomicFile::write(QFile::encodeName(path).toStdString(), bytes);
}

void ProcessExport::run(const std::vector<ProcessRow>& rows, QWidget* window, Date now)
{
    const std::string bytes = fileBytes(rows);
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::homePath();
    auto* dialog = new QFileDialog(window, localized("Export Processes"), QDir(folder).filePath(defaultFileName(now)),
                                   localized("Comma-separated values (*.csv)"));
    dialog->setObjectName(QStringLiteral("exportProcessesDialog"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setDefaultSuffix(QStringLiteral("csv"));
    dialog->setLabelText(QFileDialog::Accept, localized("Export"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (window) dialog->setWindowModality(Qt::WindowModal);
    QPointer<QWidget> owner(window);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [bytes, owner](const QString& path) {
        if (path.isEmpty()) return;
        const Expected<void, FileError> written = write(bytes, path);
        if (written) return;
        ConfirmationAlert::openNotice(localized("Couldn't export the processes"),
                                      QString::fromStdString(written.error().message()), owner);
    });
    dialog->open();
}

}  // namespace zentrol
