#pragma once

#include <QDialog>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace zentrol {

class AlertsCard;
class ConfirmationAlert;
class HalvoraButton;
class OptimizeService;
class ProcessMonitor;
class SettingsStore;
struct OptimizePlan;
struct OptimizeProposal;
struct SectionContext;

// The Optimize flow: what it looks for, the scan, the proposals with a
// checkbox each, the confirmation, and what happened. Shows the one
// OptimizeService, so the sheet and the section always agree.
class OptimizeFlowView : public QWidget {
    Q_OBJECT
public:
    // `onClose` present: the flow sits in the sheet and its header has "Done".
    OptimizeFlowView(OptimizeService& service, std::function<void()> onClose = {}, QWidget* parent = nullptr);

    static QString applyButtonTitle(int count);
    static QString confirmationTitle(int count);
    static QString confirmationMessage(const std::vector<OptimizeProposal>& selected);

    // Asks before applying: a sheet over the flow unless this is set (tests
    // answer it themselves).
    std::function<bool(const QString& title, const QString& message)> confirm;
    void requestApply();
    // The open confirmation sheet, if any.
    ConfirmationAlert* confirmation() const;

    bool thresholdsExpanded() const { return thresholdsOpen_; }
    void setThresholdsExpanded(bool open);
    void setLeftAloneExpanded(bool open);

private:
    void rebuild();
    void updateSelection();
    QWidget* header();
    void addIdleScreen();
    void addProgressCard(const QString& message);
    void addOutcomeList();
    void addReadyScreen(const OptimizePlan& plan);
    void addDoneScreen();
    QWidget* thresholds();
    QWidget* proposalRow(const OptimizeProposal& proposal);

    OptimizeService& service_;
    ProcessMonitor& monitor_;
    SettingsStore& settings_;
    std::function<void()> onClose_;
    QVBoxLayout* layout_;
    HalvoraButton* applyButton_ = nullptr;
    bool thresholdsOpen_ = false;
    bool leftAloneOpen_ = false;
    bool rebuildQueued_ = false;
    QPointer<ConfirmationAlert> confirmation_;
};

// The main window's Optimize section: the flow in a scroll view, at most
// 720 points wide.
class OptimizeSectionView : public QScrollArea {
public:
    explicit OptimizeSectionView(SectionContext& context, QWidget* parent = nullptr);
    OptimizeSectionView(OptimizeService& service, QWidget* parent = nullptr);
    OptimizeFlowView* flow() const { return flow_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    OptimizeFlowView* flow_;
};

// The same flow as a 560 × 560 sheet over the main window.
class OptimizeSheet : public QDialog {
public:
    OptimizeSheet(OptimizeService& service, QWidget* parent = nullptr);
    OptimizeFlowView* flow() const { return flow_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    OptimizeFlowView* flow_;
};

}  // namespace zentrol
