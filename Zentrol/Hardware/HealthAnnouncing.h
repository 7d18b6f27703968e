#pragma once

#include <QObject>

class QWidget;

namespace zentrol {

class ProcessMonitor;

// Makes a health view count as a surface that reads health changes aloud
// while it is on screen, and hands each announcement to the accessibility
// tree as an alert on that view.
class HealthAnnouncing : public QObject {
    Q_OBJECT
public:
    HealthAnnouncing(ProcessMonitor& monitor, QWidget* view);
    ~HealthAnnouncing() override;
    bool isCounted() const { return counted_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setCounted(bool counted);

    ProcessMonitor& monitor_;
    QWidget* view_;
    bool counted_ = false;
};

}  // namespace zentrol
