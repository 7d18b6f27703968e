#pragma once

#include <QWidget>

#include <functional>

#include "Zentrol/Inspector/InspectorActions.h"
#include "Zentrol/Inspector/InspectorSections.h"
#include "core/process/ProcessTree.h"

class QScrollArea;

namespace zentrol {

class ProcessMonitor;

// The inspector's pane for an app group: combined readings and charts, the
// browser breakdown, the app's facts, its processes, and quitting it whole.
class GroupDetailView : public QWidget {
    Q_OBJECT
public:
    GroupDetailView(ProcessMonitor& monitor, std::function<void(int32_t)> onSelect,
                    BrowserBreakdownSection::ArgumentsReader arguments = {}, QWidget* parent = nullptr);

    void setNode(const ProcessNode& node);
    const ProcessNode& node() const { return node_; }
    std::vector<ProcessRow> members() const;
    SignalConfirmation& confirmation() const { return *confirmation_; }
    BrowserBreakdownSection* breakdown() const { return breakdown_; }

    void requestQuit(bool force);
    void revealBundle();
    // The member rows as shown: name, value text and bar fraction.
    struct MemberLine {
        int32_t pid;
        QString name;
        QString value;
        double fraction;
    };
    std::vector<MemberLine> memberLines() const;
    QString countText() const;

private:
    void rebuild();

    ProcessMonitor& monitor_;
    std::function<void(int32_t)> onSelect_;
    ProcessNode node_;
    SignalConfirmation* confirmation_;
    QScrollArea* scroll_;
    QVBoxLayout* top_;      // header and charts, rebuilt
    BrowserBreakdownSection::ArgumentsReader arguments_;
    BrowserBreakdownSection* breakdown_;
    QVBoxLayout* bottom_;   // app facts, processes, actions, rebuilt
};

}  // namespace zentrol
