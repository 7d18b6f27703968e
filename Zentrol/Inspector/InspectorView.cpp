#include "Zentrol/Inspector/InspectorView.h"

#include <QPainter>

#include "Zentrol/Live/ProcessMonitor.h"
#include "Zentrol/Live/ZentrolNavigation.h"
#include "Zentrol/Live/SectionContext.h"
#include "Zentrol/Views/ViewReaders.h"

namespace zentrol {
namespace {

class SymbolGlyph : public QWidget {
public:
    explicit SymbolGlyph(QString symbol) : symbol_(std::move(symbol)) { setFixedSize(34, 34); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QColor c = InspectorStyle::accent(this);
        c.setAlphaF(0.7f);
        InspectorSymbol::paint(p, symbol_, QRectF(rect()).adjusted(2, 2, -2, -2), c);
    }

private:
    QString symbol_;
};

}  // namespace

InspectorView::InspectorView(SectionContext& context, QWidget* parent)
    : InspectorView(context.monitor, context.navigation, parent)
{
}

InspectorView::InspectorView(ProcessMonitor& monitor, ZentrolNavigation& navigation, QWidget* parent)
    : QWidget(parent), monitor_(monitor), navigation_(navigation), readers_(ProcessDetailLoader::liveReaders())
{
    setObjectName(QStringLiteral("inspector"));
    auto* outer = columnLayout(0);
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("inspectorBar"));
    bar->setFixedHeight(30);
    auto* barRow = rowLayout(6);
    barRow->setContentsMargins(14, 0, 10, 1);
    auto* label = new InspectorText(QStringLiteral("Inspector"), HalvoraType::Style::sectionLabel,
                                    InspectorStyle::textSecondary);
    label->setSingleLine(Qt::ElideNone);
    barRow->addWidget(label);
    barRow->addStretch(1);
    auto* close = new InspectorButton({}, QStringLiteral("xmark"), InspectorButton::Look::borderless);
    close->setToolTip(QStringLiteral("Close the inspector (⌥⌘I)"));
    close->setAccessibleName(QStringLiteral("Close inspector"));
    connect(close, &QAbstractButton::clicked, this, [this] { navigation_.setShowInspector(false); });
    close_ = close;
    barRow->addWidget(close);
    bar->setLayout(barRow);
    outer->addWidget(bar);
    body_ = columnLayout(0);
    outer->addLayout(body_, 1);
    setLayout(outer);
    setMinimumWidth(280);

    connect(&navigation_, &ZentrolNavigation::selectionChanged, this, &InspectorView::selectionChanged);
    auto* live = refreshOnScreen(this, &monitor_, &ProcessMonitor::tickApplied, [this] { refresh(); });
    connect(&monitor_, &ProcessMonitor::rowsChanged, live, &ShownRefresh::request);
    refresh();
}

void InspectorView::selectionChanged()
{
    boundPID_.reset();
    boundStart_.reset();
    refresh();
}

void InspectorView::clearBody()
{
    if (process_) delete process_;
    if (group_) delete group_;
    if (empty_) delete empty_;
    empty_ = nullptr;
    shownPID_ = 0;
    shownStart_.reset();
    shownGroup_ = 0;
}

void InspectorView::showEmpty(Content content, const QString& symbol, const QString& title, const QString& message)
{
    if (content_ == content && empty_) return;
    clearBody();
    content_ = content;
    emptyTitle_ = title;
    empty_ = new QWidget;
    auto* column = columnLayout(8);
    column->setContentsMargins(24, 24, 24, 24);
    column->addStretch(1);
    column->addWidget(new SymbolGlyph(symbol), 0, Qt::AlignHCenter);
    auto* heading = new InspectorText(title, HalvoraType::Style::headline);
    heading->setAlignment(Qt::AlignCenter);
    heading->setMaxLines(2);
    column->addWidget(heading);
    auto* body = new InspectorText(message, HalvoraType::Style::callout, InspectorStyle::textSecondary);
    body->setAlignment(Qt::AlignCenter);
    body->setMaxLines(4);
    column->addWidget(body);
    column->addStretch(1);
    empty_->setLayout(column);
    body_->addWidget(empty_);
}

void InspectorView::refresh()
{
    const auto selection = navigation_.selection();
    // Selecting another process replaces the detail that asked for it: the
    // change waits until the click that asked has returned.
    auto onSelect = [this](int32_t pid) {
        QMetaObject::invokeMethod(this, [this, pid] { navigation_.setSelection(pid); }, Qt::QueuedConnection);
    };

    // An app row of the process list: its group, if the rows still hold it.
    if (selection && *selection < 0) {
        for (const AppGroup& group : monitor_.grouping().groups) {
            if (group.id != *selection) continue;
            ProcessNode node;
            node.row = group.combinedRow();
            std::vector<ProcessNode> children;
            for (const auto& member : group.members) children.push_back({member, std::nullopt, std::nullopt});
            node.children = std::move(children);
            node.group = group.info();
            if (content_ != Content::group || !group_ || shownGroup_ != group.id) {
                clearBody();
                group_ = new GroupDetailView(monitor_, onSelect, browserArguments_);
                body_->addWidget(group_);
                content_ = Content::group;
                shownGroup_ = group.id;
            }
            group_->setNode(node);
            return;
        }
        showEmpty(Content::appNotShown, QStringLiteral("square.stack.3d.up.slash"), QStringLiteral("App not shown"),
                  QStringLiteral("The selected app is no longer running or doesn't match the filter."));
        return;
    }
    if (!selection) {
        showEmpty(Content::noSelection, QStringLiteral("scope"), QStringLiteral("No selection"),
                  QStringLiteral("Select a process to inspect it."));
        return;
    }
    const int32_t pid = *selection;
    const ProcessRow* live = monitor_.row(pid);
    if (boundPID_ != pid) {
        // Chosen now: the process the chooser named, else the one the pid names.
        boundPID_ = pid;
        boundStart_ = navigation_.selectionStart();
        if (!boundStart_ && live) boundStart_ = live->sample.startTime;
        if (!boundStart_)
            if (const EndedProcess* gone = monitor_.insights().endedProcess(pid)) boundStart_ = gone->startTime;
    }
    std::optional<ProcessRow> row;
    std::optional<EndedProcess> ended;
    if (live && isSameProcess(boundStart_, live->sample.startTime)) {
        row = *live;
        if (!boundStart_) boundStart_ = live->sample.startTime;
    } else if (const EndedProcess* gone = monitor_.insights().endedProcess(pid, boundStart_)) {
        row = gone->lastRow;
        ended = *gone;
    }
    if (!row) {
        showEmpty(Content::processExited, QStringLiteral("xmark.circle"), QStringLiteral("Process exited"),
                  QStringLiteral("The selected process is no longer running."));
        return;
    }
    // Another process behind the same pid gets a detail of its own.
    const bool same = content_ == Content::process && process_ && shownPID_ == pid &&
                      isSameProcess(shownStart_, row->sample.startTime) &&
                      shownStart_.has_value() == row->sample.startTime.has_value();
    if (!same) {
        clearBody();
        process_ = new ProcessDetailView(monitor_, navigation_, onSelect, readers_);
        body_->addWidget(process_);
        content_ = Content::process;
        shownPID_ = pid;
        shownStart_ = row->sample.startTime;
    }
    process_->setProcess(*row, std::move(ended));
}

void InspectorView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), InspectorStyle::surface(this));
    p.fillRect(QRectF(0, 29, width(), 1), InspectorStyle::stroke(this));
}

}  // namespace zentrol
