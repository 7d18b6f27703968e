#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>
#include <string>

#include "Zentrol/Inspector/InspectorKit.h"
#include "Zentrol/Views/SignalConfirmation.h"

class QAbstractButton;
class QMenu;

namespace zentrol {

class ProcessMonitor;

// What the inspector hands to the desktop: the file manager, the clipboard,
// the save panel. Tests replace them.
struct DesktopActions {
    // Shows `path` selected in the file manager.
    static std::function<void(const std::string& path)> reveal;
    static std::function<void(const std::string& text)> copy;
    // Asks where to save `bytes` (proposing `fileName`) and writes them there.
    static std::function<void(QWidget* parent, const std::string& fileName, const std::string& bytes)> saveCSV;
};

// The Send Signal submenu of one process; a choice files a request.
QMenu* makeSendSignalMenu(const ProcessRow& row, const ProcessMonitor& monitor,
                          std::function<void(PendingSignal)> file, QWidget* parent);

// The header's "More actions" button: Send Signal and, for an app bundle,
// "Show Info.plist…".
class InspectorMoreMenu : public InspectorButton {
    Q_OBJECT
public:
    InspectorMoreMenu(ProcessMonitor& monitor, QWidget* parent = nullptr);
    void setProcess(const ProcessRow& row, std::optional<std::string> bundlePath);
    // Where a chosen signal's request goes. The menu keeps it, so a choice
    // still arrives when a tick has rebuilt this button under the open menu.
    void setFile(std::function<void(PendingSignal)> file) { file_ = std::move(file); }
    // The menu as it would pop up now.
    QMenu* buildMenu();

signals:
    void fileRequest(PendingSignal request);
    void showInfoPlist();

private:
    ProcessMonitor& monitor_;
    ProcessRow row_;
    std::optional<std::string> bundlePath_;
    std::function<void(PendingSignal)> file_;
};

// A bundle's Info.plist as XML, read off the GUI thread.
class InfoPlistSheet : public QDialog {
    Q_OBJECT
public:
    InfoPlistSheet(const QString& title, const QString& bundlePath, QWidget* parent = nullptr);
    bool loaded() const { return loaded_; }
    const std::optional<std::string>& text() const { return text_; }
    QString bodyText() const;

protected:
    void paintEvent(QPaintEvent*) override;
    // Return presses "Done", wherever the focus is in the sheet.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showResult();

    QString bundlePath_;
    QAbstractButton* done_ = nullptr;
    bool loaded_ = false;
    std::optional<std::string> text_;
    QWidget* body_ = nullptr;
    class QVBoxLayout* bodyLayout_ = nullptr;
};

}  // namespace zentrol
