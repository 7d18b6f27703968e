#pragma once

#include <string>

class QDBusConnection;

namespace zentrol {

// Shows `path` selected in the desktop's file manager
// (org.freedesktop.FileManager1), or opens the folder that holds it where no
// file manager answers. Returns at once: the answer is awaited on the event
// loop, so a slow or missing file manager never stalls a view.
void revealInFileManager(const std::string& path);

// The bus the reveal asks on: the session bus unless one is named here.
void setFileManagerBus(const QDBusConnection& bus);

}  // namespace zentrol
