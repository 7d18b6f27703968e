#include "Zentrol/MainWindow/MainWindow.h"

#include <QAction>
#include <QMenuBar>
#include <QPainter>
#include <QResizeEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "Zentrol/Alerts/AlertLogStore.h"
#include "Zentrol/Alerts/OptimizeFlowView.h"
#include "Zentrol/Live/AppWindows.h"
#include "Zentrol/Live/ProcessMonitor.h"
#include "Zentrol/MainWindow/CommandPaletteView.h"
#include "Zentrol/MainWindow/MainToolbar.h"
#include "Zentrol/MainWindow/ProcessExport.h"
#include "Zentrol/ProcessList/ProcessListState.h"
#include "Zentrol/ProcessList/ProcessSearchSupport.h"
#include "Zentrol/MainWindow/SectionFactories.h"
#include "Zentrol/MainWindow/StatusBar.h"
#include "Zentrol/MainWindow/ZentrolSidebar.h"
#include "Zentrol/Timeline/ReplayBanner.h"
#include "Zentrol/Live/TimelineModel.h"
#include "Zentrol/Timeline/TimelineRangeModel.h"
#include "Zentrol/Timeline/TimelineScrubber.h"
#include "Zentrol/Views/HUDTheme.h"
#include "Zentrol/Views/Localized.h"
#include "Zentrol/Views/ViewReaders.h"
#include "Zentrol/Views/ViewSymbol.h"
#include "halvora/HalvoraType.h"
#include "platform/linux/PlistSettingsStore.h"

namespace zentrol {

namespace {

// Stands in for a section whose view is not part of the app yet.
class SectionPlaceholder : public QWidget {
public:
    SectionPlaceholder(ZentrolSection section, QWidget* parent) : QWidget(parent), section_(section) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        const HUDTheme theme = HUDTheme::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QFont heading = HalvoraType::spec(HalvoraType::Style::title3).font(1);
        const QFont body = HalvoraType::spec(HalvoraType::Style::callout).font(1);
        const qreal centre = height() / 2.0;
        ViewSymbol::paint(p, QStringLiteral("rectangle.dashed"), QRectF(0, centre - 64, width(), 40), 28,
                          theme.textTertiary());
        p.setFont(heading);
        p.setPen(theme.text());
        p.drawText(QRectF(16, centre - 16, width() - 32, 24), Qt::AlignCenter, localized(title(section_)));
        p.setFont(body);
        p.setPen(theme.textSecondary());
        p.drawText(QRectF(16, centre + 12, width() - 32, 20), Qt::AlignCenter, localized("This view isn’t available yet."));
    }

private:
    ZentrolSection section_;
};

// Stands in for the process inspector: the selected process's name and pid.
class InspectorPlaceholder : public QWidget {
public:
    InspectorPlaceholder(ProcessMonitor& monitor, ZentrolNavigation& navigation, QWidget* parent)
        : QWidget(parent), monitor_(monitor), navigation_(navigation)
    {
        connect(&navigation_, &ZentrolNavigation::selectionChanged, this, qOverload<>(&QWidget::update));
        connect(&monitor_, &ProcessMonitor::tickApplied, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const HUDTheme theme = HUDTheme::of(this);
        QPainter p(this);
        p.fillRect(rect(), theme.surface());
        const QFont label = HalvoraType::spec(HalvoraType::Style::sectionLabel).font(1);
        const QFont heading = HalvoraType::spec(HalvoraType::Style::headline).font(1);
        const QFont body = HalvoraType::spec(HalvoraType::Style::callout).font(1);
        p.setFont(label);
        p.setPen(theme.textSecondary());
        p.drawText(QRectF(16, 16, width() - 32, 16), Qt::AlignLeft | Qt::AlignVCenter, localized("INSPECTOR"));
        QString name = localized("No process selected");
        QString detail = localized("Select a process to see its details.");
        if (const std::optional<int32_t> pid = navigation_.selection()) {
            const ProcessRow* row = monitor_.row(*pid);
            name = row ? QString::fromStdString(row->sample.name) : localized("Process");
            detail = localizedFormat("PID %1", {QString::number(*pid)});
        }
        p.setFont(heading);
        p.setPen(theme.text());
        p.drawText(QRectF(16, 40, width() - 32, 20), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(heading).elidedText(name, Qt::ElideMiddle, width() - 32));
        p.setFont(body);
        p.setPen(theme.textSecondary());
        p.drawText(QRectF(16, 62, width() - 32, 20), Qt::AlignLeft | Qt::AlignVCenter, detail);
    }

private:
    ProcessMonitor& monitor_;
    ZentrolNavigation& navigation_;
};

// The 1-point line between the list and the inspector beside it.
class Divider : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), HUDTheme::of(this).stroke());
    }
};

// The detail column's background.
class DetailColumn : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), HUDTheme::of(this).background());
    }
};

}  // namespace

InspectorPlacement InspectorPlacement::forDetailWidth(int w)
{
    if (w <= 0 || w >= 701) return {true, std::clamp(w - 420 - 1, 280, 340)};
    return {false, std::clamp(w - 48, 240, 340)};
}

MainWindow::MainWindow(SectionContext context, QWidget* parent)
    : QWidget(parent, Qt::Window), context_(context)
{
    setWindowTitle(QStringLiteral("Zentrol"));
    setMinimumSize(minimumWidth, minimumHeight);
    resize(defaultWidth, defaultHeight);
    HUDAppearance::follow(context_.settings);

    list_ = new ProcessListState(context_.monitor, context_.settings, this);
    context_.processList = list_;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    menuBar_ = new QMenuBar(this);
    column->setMenuBar(menuBar_);

    exportAction_ = new QAction(localized("Export as CSV…"), this);
    exportAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
    exportAction_->setShortcutContext(Qt::WindowShortcut);
    connect(exportAction_, &QAction::triggered, this, &MainWindow::exportVisibleRows);
    addAction(exportAction_);

    split_ = new QSplitter(Qt::Horizontal, this);
    split_->setChildrenCollapsible(false);
    split_->setHandleWidth(1);
    sidebar_ = new ZentrolSidebar(context_.monitor, context_.navigation, context_.timeline);
    if (AlertLogStore* log = context_.alertLog) {
        sidebar_->setUnseenAlerts([log] { return log->unseenCount(); });
        connect(log, &AlertLogStore::unseenCountChanged, sidebar_, &ZentrolSidebar::refresh);
    }
    split_->addWidget(sidebar_);

    detail_ = new DetailColumn;
    auto* detailColumn = new QVBoxLayout(detail_);
    detailColumn->setContentsMargins(0, 0, 0, 0);
    detailColumn->setSpacing(0);
    toolbar_ = new MainToolbar(context_.navigation, *list_, detail_);
    // The filter words offered while typing, and the facts the typed words need.
    searchSupport_ = new ProcessSearchSupport(*toolbar_->searchField(), context_.monitor, this);
    toolbar_->onExport = [this] { exportVisibleRows(); };
    toolbar_->onOptimize = [this] { setShowOptimize(true); };
    detailColumn->addWidget(toolbar_);
    // While a past moment is replayed every section says so above its content.
    replayBanner_ = new ReplayBanner(context_.timeline, detail_);
    detailColumn->addWidget(replayBanner_);
    body_ = new QWidget(detail_);
    body_->installEventFilter(this);
    detailColumn->addWidget(body_, 1);
    scrubber_ = new TimelineScrubber(context_.timeline, TimelineRangeModel::shared(), detail_);
    scrubber_->setAlertLog(context_.alertLog);
    detailColumn->addWidget(scrubber_);

    mainColumn_ = new QWidget(body_);
    auto* mainLayout = new QVBoxLayout(mainColumn_);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);
    sections_ = new QStackedWidget(mainColumn_);
    mainLayout->addWidget(sections_, 1);
    statusBar_ = new StatusBar(mainColumn_);
    mainLayout->addWidget(statusBar_);
    divider_ = new Divider(body_);
    divider_->hide();

    split_->addWidget(detail_);
    split_->setStretchFactor(0, 0);
    split_->setStretchFactor(1, 1);
    split_->setSizes({ZentrolSidebar::idealWidth, defaultWidth - ZentrolSidebar::idealWidth});
    column->addWidget(split_, 1);

    widthReader_ = new WidthReader(body_, [this](int width) {
        detailWidth_ = width;
        placeInspector();
    });
    visibility_ = new WindowVisibilityReader(this, [this](bool visible) {
        reportedVisible_ = visible;
        context_.monitor.setSurface(surfaceName, visible);
    });

    ZentrolNavigation& nav = context_.navigation;
    connect(&nav, &ZentrolNavigation::sectionChanged, this, &MainWindow::sectionChanged);
    connect(&nav, &ZentrolNavigation::showInspectorChanged, this, &MainWindow::placeInspector);
    connect(&nav, &ZentrolNavigation::showPaletteChanged, this, &MainWindow::paletteChanged);
    connect(&context_.timeline, &TimelineModel::replayDateChanged, this, &MainWindow::sectionChanged);
    refreshOnScreen(this, &context_.monitor, &ProcessMonitor::tickApplied, [this] { refreshList(); });
    connect(list_, &ProcessListState::changed, this, &MainWindow::refreshList);
    // Typing in the search field always shows the process list.
    connect(list_, &ProcessListState::searchTextChanged, this, [this] {
        if (!list_->searchText().empty() && context_.navigation.section() != ZentrolSection::processes)
            context_.navigation.setSection(ZentrolSection::processes);
    });
    sectionChanged();
    paletteChanged();
}

MainWindow::~MainWindow()
{
    // Hiding and resizing while the children go would call back into a
    // window that is no longer whole.
    delete visibility_;
    delete widthReader_;
    if (reportedVisible_) context_.monitor.setSurface(surfaceName, false);
}

QString MainWindow::sectionTitle() const { return localized(title(context_.navigation.section())); }

QWidget* MainWindow::sectionView() const { return sections_->currentWidget(); }

CommandPaletteView* MainWindow::palette() const { return overlay_ ? overlay_->palette() : nullptr; }

QWidget* MainWindow::viewFor(ZentrolSection section)
{
    const auto found = views_.find(section);
    if (found != views_.end()) return found->second;
    QWidget* view = makeSectionView(section, context_, sections_);
    if (!view) view = new SectionPlaceholder(section, sections_);
    sections_->addWidget(view);
    views_[section] = view;
    return view;
}

void MainWindow::sectionChanged()
{
    const ZentrolSection section = context_.navigation.section();
    sections_->setCurrentWidget(viewFor(section));
    // The scrubber travels through the history the live sections can replay.
    scrubber_->setVisible(section == ZentrolSection::overview || section == ZentrolSection::processes ||
                          section == ZentrolSection::timeline);
    toolbar_->update();
    refreshList();
    placeInspector();
}

void MainWindow::refreshList()
{
    const bool live = context_.navigation.section() == ZentrolSection::processes && !context_.timeline.isReplaying();
    statusBar_->setVisible(live);
    if (!live) return;
    const ProcessFilter filter = list_->makeFilter();
    statusBar_->setFigures(list_->statusFigures(filter));
}

bool MainWindow::inspectorShown() const
{
    return context_.navigation.showInspector() && context_.navigation.section() == ZentrolSection::processes &&
           !context_.timeline.isReplaying();
}

void MainWindow::placeInspector()
{
    const bool shown = inspectorShown();
    if (shown && !inspector_) {
        inspector_ = makeInspectorView(context_, body_);
        if (!inspector_) inspector_ = new InspectorPlaceholder(context_.monitor, context_.navigation, body_);
    }
    const QRect area = body_->rect();
    const InspectorPlacement placement = inspectorPlacement();
    if (!shown) {
        if (inspector_) inspector_->hide();
        divider_->hide();
        mainColumn_->setGeometry(area);
        return;
    }
    if (placement.beside) {
        const int inspectorX = area.width() - placement.width;
        mainColumn_->setGeometry(0, 0, std::max(0, inspectorX - 1), area.height());
        divider_->setGeometry(inspectorX - 1, 0, 1, area.height());
        divider_->show();
        // Beside the list it stops above the status bar's line, like the list.
        inspector_->setGeometry(inspectorX, 0, placement.width, area.height());
    } else {
        mainColumn_->setGeometry(area);
        divider_->setGeometry(area.width() - placement.width - 1, 0, 1, area.height());
        divider_->show();
        divider_->raise();
        inspector_->setGeometry(area.width() - placement.width, 0, placement.width, area.height());
    }
    inspector_->show();
    inspector_->raise();
    divider_->raise();
}

void MainWindow::paletteChanged()
{
    const bool show = context_.navigation.showPalette();
    if (show && !overlay_) {
        auto* palette = new CommandPaletteView(context_.monitor, context_.navigation,
                                               [this] { context_.windows.openSettings(); });
        overlay_ = new PaletteOverlay(palette, context_.navigation, this);
        overlay_->setGeometry(rect());
        overlay_->show();
        overlay_->raise();
        palette->field()->setFocus();
    } else if (!show && overlay_) {
        overlay_->hide();
        overlay_->deleteLater();
        overlay_ = nullptr;
    }
}

void MainWindow::setShowOptimize(bool show)
{
    // Without the Optimize model there is nothing to present.
    if (show == showOptimize_ || (show && !context_.optimize)) return;
    showOptimize_ = show;
    optimizeChanged();
}

void MainWindow::optimizeChanged()
{
    if (showOptimize_ && !optimizeSheet_) {
        optimizeSheet_ = new OptimizeSheet(*context_.optimize, this);
        optimizeSheet_->setAttribute(Qt::WA_DeleteOnClose);
        // However it closes ("Done", Escape, the window's close button), the switch follows.
        connect(optimizeSheet_, &QDialog::finished, this, [this] {
            optimizeSheet_ = nullptr;
            setShowOptimize(false);
        });
        optimizeSheet_->open();
    } else if (!showOptimize_ && optimizeSheet_) {
        OptimizeSheet* sheet = optimizeSheet_;
        optimizeSheet_ = nullptr;
        sheet->close();
    }
}

void MainWindow::exportVisibleRows()
{
    ProcessExport::run(list_->exportRows(), this, context_.monitor.clock().now());
}

void MainWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const HUDTheme theme = HUDTheme::of(this);
    p.fillRect(rect(), theme.background());
}

void MainWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    list_->migrateViewMode();
    if (onShown) onShown();
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (overlay_) overlay_->setGeometry(rect());
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == body_ && event->type() == QEvent::Resize) placeInspector();
    return QWidget::eventFilter(watched, event);
}

}  // namespace zentrol
