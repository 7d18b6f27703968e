#pragma once

#include <QWidget>

#include <functional>
#include <map>
#include <string>

#include "Zentrol/Live/ZentrolNavigation.h"
#include "Zentrol/Live/SectionContext.h"

class QAction;
class QMenuBar;
class QSplitter;
class QStackedWidget;

namespace zentrol {

class CommandPaletteView;
class MainToolbar;
class OptimizeSheet;
class PaletteOverlay;
class ProcessListState;
class ProcessSearchSupport;
class ReplayBanner;
class StatusBar;
class TimelineScrubber;
class WindowVisibilityReader;
class WidthReader;
class ZentrolSidebar;

// Where the inspector goes for a width of the detail column: beside the
// list from 701 points (and before the column is measured), floating over
// its trailing edge below that.
struct InspectorPlacement {
    bool beside = true;
    int width = 280;

    static InspectorPlacement forDetailWidth(int detailWidth);
    friend bool operator==(const InspectorPlacement&, const InspectorPlacement&) = default;
};

// The main window ("zentrol-main"): the sidebar of sections beside the
// detail column, which holds the toolbar (section title, list pickers,
// search, Optimize, Command Palette, Export CSV, Inspector), the selected
// section's view with the status bar under the live process list, and the
// process inspector beside or over it. It owns the process list's state,
// publishes the Export as CSV command, hosts the command palette over
// everything, and while it is on screen and not minimised it is the
// monitor's "main" surface, so the monitor samples in the foreground.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int defaultWidth = 1180;
    static constexpr int defaultHeight = 760;
    static constexpr int minimumWidth = 760;
    static constexpr int minimumHeight = 500;
    static constexpr const char* surfaceName = "main";

    explicit MainWindow(SectionContext context, QWidget* parent = nullptr);
    ~MainWindow() override;

    QMenuBar* menuBar() const { return menuBar_; }
    // "Export as CSV…" (Shift+Ctrl+E), for the File menu.
    QAction* exportAction() const { return exportAction_; }
    ProcessListState& listState() const { return *list_; }
    ZentrolSidebar* sidebar() const { return sidebar_; }
    MainToolbar* toolbar() const { return toolbar_; }
    ProcessSearchSupport* searchSupport() const { return searchSupport_; }
    StatusBar* statusBar() const { return statusBar_; }
    // The section's view (or its placeholder) now shown.
    QWidget* sectionView() const;
    QWidget* inspector() const { return inspector_; }
    bool inspectorShown() const;
    InspectorPlacement inspectorPlacement() const { return InspectorPlacement::forDetailWidth(detailWidth_); }
    int detailWidth() const { return detailWidth_; }
    PaletteOverlay* paletteOverlay() const { return overlay_; }
    CommandPaletteView* palette() const;
    QString sectionTitle() const;

    // Runs each time the window comes on screen, after the view-mode migration.
    std::function<void()> onShown;
    // Asks for a destination and saves the live list as CSV.
    void exportVisibleRows();

    // The Optimize flow as a sheet over the window, shown while this is true.
    bool showOptimize() const { return showOptimize_; }
    void setShowOptimize(bool show);
    OptimizeSheet* optimizeSheet() const { return optimizeSheet_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sectionChanged();
    void refreshList();
    void placeInspector();
    void paletteChanged();
    void optimizeChanged();
    QWidget* viewFor(ZentrolSection section);

    SectionContext context_;
    ProcessListState* list_;
    QMenuBar* menuBar_;
    QAction* exportAction_;
    QSplitter* split_;
    ZentrolSidebar* sidebar_;
    QWidget* detail_;
    MainToolbar* toolbar_;
    ProcessSearchSupport* searchSupport_ = nullptr;
    QWidget* body_;
    QWidget* mainColumn_;
    QStackedWidget* sections_;
    std::map<ZentrolSection, QWidget*> views_;
    StatusBar* statusBar_;
    ReplayBanner* replayBanner_ = nullptr;
    TimelineScrubber* scrubber_ = nullptr;
    QWidget* divider_;
    QWidget* inspector_ = nullptr;
    PaletteOverlay* overlay_ = nullptr;
    WindowVisibilityReader* visibility_ = nullptr;
    WidthReader* widthReader_ = nullptr;
    bool reportedVisible_ = false;
    bool showOptimize_ = false;
    OptimizeSheet* optimizeSheet_ = nullptr;
    int detailWidth_ = 0;
};

}  // namespace zentrol
