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
// the detail of the selected process or app, or an empty state. A detail is
// kept while the selection names the same process (pid and start time) and
// made afresh for another, so a reused pid never shows what was read for
// the process that had it before.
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
};

}  // namespace zentrol
