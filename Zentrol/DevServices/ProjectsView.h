#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <functional>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/network/docker/DockerAPI.h"
#include "core/network/docker/DockerContainerStats.h"
#include "core/network/docker/DockerGrouping.h"
#include "core/network/ports/DevProject.h"
#include "services/PortScan.h"

class QGridLayout;
class QAbstractButton;
class QVBoxLayout;
class QCheckBox;
class QMenu;

namespace zentrol {

class ConfirmationAlert;
class DesktopEntries;
class DockerMonitor;
class PortScanner;
class ProcessMonitor;
class SignalConfirmation;
class ZentrolNavigation;
struct SectionContext;
namespace dev {
class Text;
}

// A stop or restart waiting for the user's answer.
struct PendingDockerAction {
    DockerContainerAction action = DockerContainerAction::stop;
    DockerContainer container;
    std::string id() const;
};

// One container: state, image, figures, ports, and its actions (or a
// progress mark while one is in flight).
class DockerContainerRow : public QWidget {
    Q_OBJECT
public:
    DockerContainerRow(const DockerContainer& container, QWidget* parent = nullptr);
    void setContainer(const DockerContainer& container, const std::optional<DockerContainerStats>& stats, bool busy);
    const DockerContainer& container() const { return container_; }
    bool showsBusy() const { return busy_; }
    // "12.5%  286 MB / 2.0 GB" while running; empty otherwise.
    QString figuresText() const;
    // "286 MB / 2.0 GB"; the placeholder without a reading.
    QString memoryText() const;
    // What assistive technology reads for the whole row.
    QString accessibilitySummary() const;
    static QString memorySizeText(uint64_t bytes);
    // Used over the limit, when both are known and the limit is not 0.
    std::optional<double> memoryFraction() const;
    // The published ports' chips (four at most, then "+N"); a chip shows
    // its port in the Ports section through `showPort`.
    QStringList portChips() const;
    void setShowPort(std::function<void(uint16_t)> showPort) { showPort_ = std::move(showPort); }
    void showPort(uint16_t port) const { if (showPort_) showPort_(port); }
    QSize sizeHint() const override { return {320, height()}; }
    // The actions menu by the container's state, then "Copy Container ID".
    QMenu* buildMenu(QWidget* parent);
    QStringList menuTitles();
    void trigger(const QString& title);

    // The state mark at the head of the row: the status mark of a level
    // ("status.normal", "status.elevated") for a running or restarting
    // container, else the symbol "pause.fill" or "circle".
    QString stateMarkSymbol() const;
    QString stateMarkToolTip() const;
    QRect stateMarkRect() const;
    // Running and restarting containers are titled in the primary colour,
    // the others in the secondary.
    bool titleIsSecondary() const;
    // The tooltip where the pointer rests: the mark's state, the name, the
    // image and raw status, a port chip's destination.
    QString toolTipAt(QPoint pos) const;

signals:
    // With the container as the menu showed it when it opened.
    void action(DockerContainerAction action, const zentrol::DockerContainer& container);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    bool event(QEvent* event) override;

private:
    void placeActions();
    QString displayName() const;
    QRectF nameRect() const;
    QRectF summaryRect() const;
    qreal figuresWidth() const;

    DockerContainer container_;
    std::optional<DockerContainerStats> stats_;
    bool busy_ = false;
    QWidget* menu_;
    QWidget* spinner_;
    QWidget* ports_ = nullptr;
    std::function<void(uint16_t)> showPort_;
};

// The container engine's block of the Projects view.
class DockerContainersSection : public QWidget {
    Q_OBJECT
public:
    DockerContainersSection(DockerMonitor& monitor, QWidget* parent = nullptr);

    QString headerCount() const;
    QString engineName() const;
    // The state panel's title, empty while cards (or nothing) are shown.
    QString panelTitle() const;
    QString panelCaption() const;
    std::vector<QWidget*> cards() const { return cards_; }
    std::vector<DockerContainerRow*> rows() const;
    // Where a container's port chip leads (the Ports section).
    void setShowPort(std::function<void(uint16_t)> showPort) { showPort_ = std::move(showPort); }

    void handle(DockerContainerAction action, const DockerContainer& container);
    static QString confirmationTitle(const PendingDockerAction& pending);
    static QString confirmationMessage(const PendingDockerAction& pending);
    ConfirmationAlert* confirmation() const;
    void confirm();
    const std::optional<std::string>& errorMessage() const { return errorMessage_; }
    QString errorTitle() const;
    // The state panel's "Open <engine>" button, shown when the engine's
    // application is installed here.
    QAbstractButton* openAppButton() const { return openApp_; }
    // Where installed applications are looked up (this user's by default).
    void setApplications(const DesktopEntries* applications);

private:
    void rebuild();
    void run(const PendingDockerAction& pending);
    const DesktopEntries& applications() const;

    DockerMonitor& monitor_;
    dev::Text* engine_;
    dev::Text* count_;
    QWidget* panel_;
    dev::Text* panelTitle_;
    dev::Text* panelCaption_;
    QWidget* grid_;
    QGridLayout* gridLayout_;
    std::vector<QWidget*> cards_;
    std::optional<PendingDockerAction> pending_;
    std::optional<std::string> errorMessage_;
    DockerContainerAction lastAction_ = DockerContainerAction::stop;
    std::function<void(uint16_t)> showPort_;
    QPointer<ConfirmationAlert> confirmation_;
    QAbstractButton* openApp_;
    std::string appExecutable_;
    const DesktopEntries* applications_ = nullptr;
};

// The sheet that stops idle development servers together.
class IdleStopSheet : public QDialog {
    Q_OBJECT
public:
    IdleStopSheet(std::vector<DevProcess> candidates, std::vector<DevProject> projects,
                  std::map<int32_t, LiveProcessIdentity> identities, uint32_t uid, int32_t ownPID,
                  QWidget* parent = nullptr, std::map<int32_t, QString> idleLabels = {});

    // While open the list follows the banner: a server that is no longer idle
    // leaves it; the checks and the remembered start times stay as they were.
    void setCandidates(std::vector<DevProcess> candidates, std::map<int32_t, LiveProcessIdentity> identities,
                       std::map<int32_t, QString> idleLabels);
    const std::vector<DevProcess>& candidates() const { return candidates_; }
    // The listed servers that are checked.
    std::set<int32_t> checked() const;
    void setChecked(int32_t pid, bool on);
    QString stopButtonTitle() const;
    QString confirmationTitle() const;
    QString confirmationMessage() const;
    QString errorText() const;
    // The idle capsule of a row; empty for an active server.
    QString idleLabel(int32_t pid) const;
    static QString detailText(const DevProcess& server, const std::vector<DevProject>& projects);
    // Confirmed: stops the checked servers.
    void stopChecked();
    // "Stop N Servers…": asks for the confirmation; Return presses it.
    QAbstractButton* stopButton() const;
    // The confirmation it asked for, while open.
    ConfirmationAlert* confirmation() const;

signals:
    void done(const QString& resultText);

protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refresh();
    void buildRows();

    std::vector<DevProcess> candidates_;
    std::set<int32_t> checked_;
    QWidget* list_;
    QVBoxLayout* rows_;
    std::vector<DevProject> projects_;
    std::map<int32_t, LiveProcessIdentity> identities_;
    uint32_t uid_;
    int32_t ownPID_;
    std::map<int32_t, QString> idleLabels_;
    std::map<int32_t, QCheckBox*> boxes_;
    QWidget* stopButton_;
    QPointer<ConfirmationAlert> confirmation_;
    QWidget* divider_;
    dev::Text* error_;
};

// Development servers by project, beside the containers.
class ProjectsView : public QWidget {
    Q_OBJECT
public:
    ProjectsView(SectionContext& context, QWidget* parent = nullptr);
    ProjectsView(ProcessMonitor& monitor, ZentrolNavigation& navigation, PortScanner& scanner, DockerMonitor& docker,
                 QWidget* parent = nullptr);

    const std::vector<DevProject>& projects() const { return projects_; }
    void setProjects(std::vector<DevProject> projects);
    bool showsFullEmptyState() const;
    DockerContainersSection* containers() const { return containers_; }
    std::vector<QWidget*> projectCards() const { return cards_; }
    // Idle servers the banner offers to stop.
    std::vector<DevProcess> idleCandidates() const;
    QString bannerText() const;
    // What the banner shows now: the toast, the idle summary, or nothing.
    QString bannerLine() const;
    IdleStopSheet* openStopSheet();
    // Stop goes through the app's one confirmation of process actions.
    SignalConfirmation& stopConfirmation() { return *stop_; }
    void requestStop(int32_t pid, const std::string& name);
    // A server row's Stop: the process the row shows, as it was listed.
    void requestStop(const DevProcess& server);
    // One refresh pass: scan, group, publish; `done` runs after.
    void refreshPass(std::function<void()> done);

protected:
    void paintEvent(QPaintEvent*) override;
    void hideEvent(QHideEvent* event) override;

private:
    void rebuild();
    std::map<int32_t, LiveProcessIdentity> identities(const std::vector<DevProcess>& servers) const;
    std::map<int32_t, QString> idleLabels(const std::vector<DevProcess>& servers) const;

    ProcessMonitor& monitor_;
    ZentrolNavigation& nav_;
    PortScanner& scanner_;
    DockerMonitor& docker_;
    std::vector<DevProject> projects_;
    QWidget* empty_;
    QWidget* scroll_;
    QWidget* banner_;
    dev::Text* bannerText_;
    QString toast_;
    DockerContainersSection* containers_;
    dev::Text* serversHeading_;
    QWidget* serversEmpty_;
    QWidget* grid_;
    QGridLayout* gridLayout_;
    std::vector<QWidget*> cards_;
    std::vector<std::string> cardKeys_;  // what each card lists
    SignalConfirmation* stop_;
    QPointer<IdleStopSheet> stopSheet_;
    uint64_t groupingGeneration_ = 0;
};

}  // namespace zentrol
