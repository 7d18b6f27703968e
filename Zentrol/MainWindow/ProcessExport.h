#pragma once

#include <QString>

#include <string>
#include <vector>

#include "core/common/AtomicFile.h"
#include "core/common/Date.h"
#include "core/common/Expected.h"
#include "core/process/ProcessRow.h"

class QWidget;

namespace zentrol {

// Saving the process list as a CSV file.
struct ProcessExport {
    // A UTF-8 byte-order mark, then the CSV text of the rows; made before the
    // save dialog opens, so the file holds the rows as they were when asked.
    static std::string fileBytes(const std::vector<ProcessRow>& rows);
    // "Zentrol Processes 2026-03-05 at 14.07.09.csv" in the local time zone.
    static QString defaultFileName(Date date);
    static QString defaultFileName(Date date, const std::string& timeZoneID);
    // Written atomically: a failed write leaves no partial file and keeps an existing one.
    static Expected<void, FileError> write(const std::string& bytes, const QString& path);

    // Asks where to save (a sheet on `window`, or a free dialog without one)
    // and writes there; a failure shows an alert with the reason. Returns at once.
    static void run(const std::vector<ProcessRow>& rows, QWidget* window, Date now);
};

}  // namespace zentrol
