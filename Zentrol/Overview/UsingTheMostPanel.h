#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

#include "core/common/StatusLevel.h"
#include "core/process/ProcessRow.h"
#include "core/process/ProcessTarget.h"

class QMenu;
class QVBoxLayout;

namespace zentrol {

class BarRow;
class ConfirmationAlert;
class HudButton;
class HudText;
class OptimizeService;
class ProcessMonitor;
class SignalConfirmation;
struct OverviewContext;

enum class UsageKind { memory, cpu, energy };

// One ranked line: the app or process as a bar row, a paused mark, and a
// menu of what can be done with it (show, quit, force quit, pause or
// resume, reveal).
class UsageActionRow : public QWidget {
    Q_OBJECT
public:
    UsageActionRow(OverviewContext& context, QWidget* parent = nullptr);
    void set(const ProcessRow& row, const QString& valueText, double fraction, StatusLevel level);
    const ProcessRow& row() const { return row_; }
    BarRow* bar() const { return bar_; }
    bool isPaused() const;
    bool quitAllowed() const;
    bool pauseOffered() const;
    std::optional<std::string> pauseRefusal() const;
    // The actions menu as it would open now (built afresh each time); its
    // items act on the process the line shows now, whatever it shows later.
    QMenu* buildMenu(QWidget* parent);
    // Where "Reveal in File Manager" points: the group's path, the enclosing app
    // bundle of an executable, or the executable itself.
    std::optional<std::string> revealPath() const;

signals:
    // Each carries the target taken when the menu opened.
    void quitRequested(const zentrol::ProcessTarget& target, bool force);
    void pauseRequested(const zentrol::ProcessTarget& target);
    void resumeRequested(const zentrol::ProcessTarget& target);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void showInProcesses();
    void showInProcesses(int32_t pid);

    OverviewContext& context_;
    ProcessRow row_;
    BarRow* bar_;
    HudButton* menuButton_;
};

// The apps using the most memory, CPU or energy, each with its actions, and
// a way into Optimize. Quit goes through the signal confirmation; pausing
// through a confirmation of its own.
class UsingTheMostPanel : public QWidget {
    Q_OBJECT
public:
    UsingTheMostPanel(OverviewContext& context, UsageKind kind, int count, QWidget* parent = nullptr);
    ~UsingTheMostPanel() override;

    void refresh();
    UsageKind kind() const { return kind_; }
    // The CPU averaging window in seconds; 0 is "Now".
    double cpuWindow() const { return cpuWindow_; }
    void setCPUWindow(double seconds);
    // The "Last <m> min" choice, or none when the history spans less than a minute.
    std::optional<double> windowChoice() const;
    const std::vector<UsageActionRow*>& lines() const { return lines_; }
    bool showsMeasuring() const;
    SignalConfirmation* confirmation() const { return confirmation_; }
    ConfirmationAlert* pauseDialog() const;

    // A line's value for the kind (absent: not ranked).
    std::optional<double> value(const ProcessRow& row) const;

    // Pausing from the panel: checked against the start time the row saw,
    // then through the Optimize model, which also resumes a timed pause by
    // itself (without one, straight through the monitor and untimed). The
    // error sentence, or none.
    static std::optional<std::string> pause(ProcessMonitor& monitor, const ProcessTarget& target,
                                            OptimizeService* optimize = nullptr,
                                            std::optional<double> resumeAfter = std::nullopt);
    static std::optional<std::string> resume(ProcessMonitor& monitor, const ProcessTarget& target,
                                             OptimizeService* optimize = nullptr);
    static constexpr double timedPauseSeconds = 600;

private:
    void askToPause(const ProcessTarget& target);

    OverviewContext& context_;
    UsageKind kind_;
    int count_;
    double cpuWindow_ = 0;
    QVBoxLayout* layout_;
    HudText* title_;
    QWidget* windowPicker_ = nullptr;
    HudText* measuring_;
    HudText* footnote_;
    std::vector<UsageActionRow*> lines_;
    SignalConfirmation* confirmation_;
    QPointer<ConfirmationAlert> pauseDialog_;
};

}  // namespace zentrol
