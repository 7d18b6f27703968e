#pragma once

#include <QIcon>
#include <QWidget>

#include <cstdint>

namespace zentrol {

class ProcessMonitor;
struct ProcessRow;

// The icon at the head of a detail pane: the desktop entry's icon of the
// process or its app, else the generic program icon; 40 points square.
class ProcessIconView : public QWidget {
    Q_OBJECT
public:
    // `appPID`: the pid whose running app names the icon (an app group's main process).
    ProcessIconView(const ProcessRow& row, int32_t appPID, const ProcessMonitor& monitor, QWidget* parent = nullptr);
    const QIcon& icon() const { return icon_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QIcon icon_;
};

}  // namespace zentrol
