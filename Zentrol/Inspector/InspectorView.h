#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "Zentrol/Inspector/GroupDetailView.h"
#include "Zentrol/Inspector/ProcessDetailView.h"

namespace zentrol {

struct SectionContext;

// The inspector pane beside the main window's section: its header bar, and
// the detail of the selected process or app, or an empty state. A selected
// pid is bound to the process it named when it was chosen (pid and start
// time): once that process ends the pane shows it ended, and a newcomer
// behind the same pid is shown only when the user chooses it.
class InspectorView : public QWidget {
    Q_OBJECT
public:
    enum class Content { none, group, process, noSelection, appNotShown, processExited };

    InspectorView(ProcessMonitor& monitor, ZentrolNavigation& navigation, QWidget* parent = nullptr);
    InspectorView(SectionContext& context, QWidget* parent = nullptr);

    // The detail readers; tests give their own before the first selection.
    void setReaders(ProcessDetailLoader::Readers readers) { readers_ = std::move(readers); }
    void setBrowserArguments(BrowserBreakdownSection::ArgumentsReader reader) { browserArguments_ = std::move(reader); }

    Content content() const { return content_; }
    ProcessDetailView* processDetail() const { return process_; }
    GroupDetailView* groupDetail() const { return group_; }
    QString emptyTitle() const { return emptyTitle_; }
    QWidget* closeButton() const { return close_; }

    // Re-reads the selection and the monitor; runs on every change of either.
    void refresh();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void selectionChanged();
    void showEmpty(Content content, const QString& symbol, const QString& title, const QString& message);
    void clearBody();

    ProcessMonitor& monitor_;
    ZentrolNavigation& navigation_;
    ProcessDetailLoader::Readers readers_;
    BrowserBreakdownSection::ArgumentsReader browserArguments_;
    Content content_ = Content::none;
    QWidget* close_ = nullptr;
    QVBoxLayout* body_ = nullptr;
    QPointer<ProcessDetailView> process_;
    QPointer<GroupDetailView> group_;
    QWidget* empty_ = nullptr;
    QString emptyTitle_;
    // The process the detail was made for.
    int32_t shownPID_ = 0;
    std::optional<Date> shownStart_;
    int32_t shownGroup_ = 0;
    // The process the selected pid was bound to when it was chosen.
    std::optional<int32_t> boundPID_;
    std::optional<Date> boundStart_;
};

}  // namespace zentrol
