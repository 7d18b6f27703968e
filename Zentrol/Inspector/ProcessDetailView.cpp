#include "Zentrol/Inspector/ProcessDetailView.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include "Zentrol/Live/ProcessMonitor.h"
#include "Zentrol/Live/ZentrolNavigation.h"
#include "Zentrol/Hardware/KeepingAwakeViews.h"
#include "Zentrol/Hardware/PowerAssertionStore.h"
#include "Zentrol/Inspector/InspectorSections.h"
#include "Zentrol/Inspector/ProcessIconView.h"
#include "Zentrol/Network/NetworkContributorLists.h"
#include "Zentrol/ProcessList/ExitedBanner.h"
#include "core/common/ZentrolPaths.h"
#include "core/network/ports/DevProject.h"
#include "core/process/ChildProcesses.h"
#include "core/process/ProcessNaming.h"
#include "core/process/ProcessSafety.h"
#include "core/system/ZentrolFormat.h"
#include "halvora/HalvoraContrast.h"
#include "halvora/HalvoraScrollBars.h"
#include "halvora/HalvoraThemeColor.h"
#include "Zentrol/Views/ViewReaders.h"

namespace zentrol {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

QFont numberFont(HalvoraType::Style style, std::optional<HalvoraFontWeight> weight = std::nullopt)
{
    auto spec = HalvoraType::spec(style).withTabularDigits(true);
    if (weight) spec = spec.withWeight(*weight);
    return spec.font();
}

InspectorText* fixedText(const QString& text, HalvoraType::Style style, InspectorText::ColorFor color)
{
    auto* label = new InspectorText(text, style, std::move(color));
    label->setSingleLine(Qt::ElideNone);
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return label;
}

// "Hardened runtime" or "Sandbox", tinted when the protection is on.
class ProtectionChip : public QWidget {
public:
    ProtectionChip(QString title, bool on) : title_(std::move(title)), on_(on)
    {
        halvoraType(this, HalvoraType::Style::caption);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setObjectName(on ? QStringLiteral("chipOn") : QStringLiteral("chipOff"));
        setAccessibleName(title_ + (on ? QStringLiteral(": on") : QStringLiteral(": off")));
    }
    QSize sizeHint() const override
    {
        const QFontMetrics m(font());
        return {6 + m.height() + 4 + m.horizontalAdvance(title_) + 6, m.height() + 4};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor level = InspectorStyle::levelColor(this, StatusLevel::normal);
        QColor fill = level;
        fill.setAlphaF(0.18f);
        const QColor faint = InspectorStyle::faintFill(this);
        p.setPen(Qt::NoPen);
        p.setBrush(on_ ? fill : faint);
        p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        // The word reads on the chip's own wash, on a card or the panel.
        const QColor fg = on_ ? HalvoraThemeColor::textOnWash(level, fill.alphaF(), this)
                              : HalvoraContrast::readableOnEach(
                                    InspectorStyle::textSecondary(this),
                                    {HalvoraContrast::over(InspectorStyle::elevated(this), faint),
                                     HalvoraContrast::over(InspectorStyle::surface(this), faint)},
                                    HalvoraContrast::text * HalvoraContrast::smallTextMargin);
        const int side = QFontMetrics(font()).height();
        InspectorSymbol::paint(p, on_ ? QStringLiteral("checkmark.shield.fill") : QStringLiteral("shield.slash"),
                               QRectF(6, (height() - side) / 2.0, side, side), fg);
        p.setFont(font());
        p.setPen(fg);
        p.drawText(QRectF(6 + side + 4, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, title_);
    }

private:
    QString title_;
    bool on_;
};

}  // namespace

ProcessDetailView::ProcessDetailView(ProcessMonitor& monitor, ZentrolNavigation& navigation,
                                     std::function<void(int32_t)> onSelect, ProcessDetailLoader::Readers readers,
                                     QWidget* parent)
    : QWidget(parent), monitor_(monitor), navigation_(navigation), onSelect_(std::move(onSelect))
{
    loader_ = new ProcessDetailLoader(std::move(readers), this);
    confirmation_ = new SignalConfirmation(monitor_, this);
    // While a live process is shown, the sleep assertions are read for its chip.
    awakeDemand_ = new AwakeDemand(PowerAssertionStore::shared(), this, false);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    halvoraScrollBars(scroll_);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* stack = columnLayout(14);
    stack->setContentsMargins(14, 14, 14, 14);
    content->setLayout(stack);
    auto addSlot = [this](QVBoxLayout* into, const QString& name) {
        auto* host = new QWidget;
        auto* layout = columnLayout(0);
        host->setLayout(layout);
        host->hide();
        host->setObjectName(name);
        into->addWidget(host);
        slots_[name] = {host, QStringLiteral("\x01")};
    };
    addSlot(stack, QStringLiteral("header"));
    addSlot(stack, QStringLiteral("banner"));
    sections_ = new QWidget;
    auto* sectionStack = columnLayout(14);
    sections_->setLayout(sectionStack);
    for (const char* name : {"charts", "memory", "cputime", "identity", "children", "signature", "entitlements",
                             "listening", "network", "openfiles"})
        addSlot(sectionStack, QString::fromLatin1(name));
    stack->addWidget(sections_);
    addSlot(stack, QStringLiteral("actions"));
    stack->addStretch(1);
    scroll_->setWidget(content);
    content->setAutoFillBackground(false);  // the pane's surface shows through
    scroll_->viewport()->setAutoFillBackground(false);
    auto* outer = columnLayout(0);
    outer->addWidget(scroll_);
    setLayout(outer);

    connect(loader_, &ProcessDetailLoader::changed, this, &ProcessDetailView::rebuild);
    refreshOnScreen(this, &monitor_, &ProcessMonitor::tickApplied, [this] {
        if (!ended_) loader_->sampleArrived();
        rebuild();
    });
    connect(&monitor_, &ProcessMonitor::suspendedPIDsChanged, this, &ProcessDetailView::rebuild);
    connect(&monitor_, &ProcessMonitor::processNetworkChanged, this, &ProcessDetailView::rebuild);
    // Its Network section shows the process's current rates: they are read
    // at every tick while the inspector is on screen.
    new OnScreenReader(this, [this, monitor = QPointer<ProcessMonitor>(&monitor_)](bool onScreen) {
        if (monitor) monitor->processNetwork().setShown(this, onScreen);
    });
    connect(confirmation_, &SignalConfirmation::changed, this, &ProcessDetailView::rebuild);
}

void ProcessDetailView::setProcess(const ProcessRow& row, std::optional<EndedProcess> ended)
{
    row_ = row;
    ended_ = std::move(ended);
    InspectorDetailsRequest request;
    request.pid = row.sample.pid;
    request.startTime = row.sample.startTime;
    request.name = row.sample.name;
    request.path = row.sample.path;
    if (const auto it = monitor_.runningApps().find(row.sample.pid); it != monitor_.runningApps().end())
        request.bundleID = it->second.desktopEntryID;
    loader_->show(request, ended_.has_value());
    awakeDemand_->setActive(!ended_);
    rebuild();
}

Date ProcessDetailView::now() const { return monitor_.lastUpdated().value_or(monitor_.clock().now()); }

QString ProcessDetailView::startedText() const { return q(InspectorTexts::startedText(row_.sample.startTime, now())); }

std::vector<InspectorTexts::AncestorLink> ProcessDetailView::ancestorLinks() const { return links_; }

std::optional<uint64_t> ProcessDetailView::currentMemory() const
{
    if (loader_->details().footprint) return loader_->details().footprint;
    return row_.memoryBytes();
}

void ProcessDetailView::place(const QString& name, const QString& key, const std::function<QWidget*()>& build)
{
    Slot& slot = slots_[name];
    if (slot.key == key) return;
    slot.key = key;
    clearInspectorLayout(slot.host->layout());
    QWidget* widget = key.isNull() ? nullptr : build();
    // A section with nothing to show hides itself.
    if (!widget || (widget->isHidden() && widget->testAttribute(Qt::WA_WState_ExplicitShowHide))) {
        delete widget;
        slot.host->hide();
        return;
    }
    slot.host->layout()->addWidget(widget);
    // Shown now rather than at the layout's deferred show, so the pane never
    // paints a section's space without the section.
    widget->show();
    slot.host->show();
}

void ProcessDetailView::rebuild()
{
    const int scrollValue = scroll_->verticalScrollBar()->value();
    const auto& details = loader_->details();
    const auto& facts = loader_->facts();
    const bool loaded = loader_->loaded();
    const int32_t pid = row_.sample.pid;
    const bool suspended = monitor_.suspendedPIDs().contains(pid);
    const bool live = !ended_;
    // An ended process's pid may name another process now, whose parents
    // the rows would give: it keeps the ones it had when last seen. The rows
    // may show the newcomer before this view hears that its process ended,
    // so they are read only while they still show this process.
    const ProcessRow* listed = monitor_.row(pid);
    const bool listedAsShown = listed && row_.sample.startTime && listed->sample.startTime &&
                               isSameProcess(listed->sample.startTime, row_.sample.startTime);
    if (live && listedAsShown) {
        links_ = InspectorTexts::ancestorLinks(pid, monitor_.rows());
        shownLive_ = true;
    } else if (!live && !shownLive_) {
        links_ = InspectorTexts::ancestorLinks(ended_->parents);
    }

    place(QStringLiteral("header"),
          q(row_.sample.name + "|" + row_.sample.userName + "|" + std::to_string(pid)) + (suspended ? "|s" : "") +
              (live ? "" : "|e"),
          [this] { return buildHeader(); });
    place(QStringLiteral("banner"),
          ended_ ? QString::number(ended_->endedAt.timeIntervalSince1970(), 'f', 3) + QString::number(ended_->pid) : QString(),
          [this] { return buildBanner(); });

    // Activity changes with every sample.
    const auto points = monitor_.processHistory().points(pid, row_.sample.startTime);
    QString chartsKey = QString::number(points.size()) + q(ZentrolFormat::cpuPercent(row_.cpuPercent)) +
                        q(ZentrolFormat::bytes(row_.memoryBytes())) + QString::number(row_.sample.cpuTimeNs.has_value());
    if (!points.empty()) chartsKey += QString::number(points.back().tick);
    place(QStringLiteral("charts"), chartsKey, [this] { return buildCharts(); });

    const auto current = currentMemory();
    const auto peak = details.peakFootprint;
    place(QStringLiteral("memory"),
          current && peak && *peak > 0 ? q(std::to_string(*current) + "/" + std::to_string(*peak)) : QString(),
          [this] { return buildMemoryPeak(); });
    place(QStringLiteral("cputime"),
          facts.cpuTime ? q(CPUTimeSplit::clockText(facts.cpuTime->userSeconds) + CPUTimeSplit::clockText(facts.cpuTime->systemSeconds))
                        : QString(),
          [split = facts.cpuTime] { return new CPUTimeSection(*split); });

    QString identityKey = startedText() + QString::number(loaded) + q(details.commandLine.value_or("\x02")) +
                          q(details.workingDirectory.value_or("")) + q(row_.sample.path.value_or("")) +
                          QString::number(row_.sample.threads.value_or(-1)) +
                          q(details.launchItem ? details.launchItem->plistPath : "") +
                          q(facts.kind ? facts.kind->label() : "") + q(facts.bundlePath.value_or("")) +
                          QString::number(row_.sample.ppid);
    for (const auto& link : ancestorLinks()) identityKey += q(link.label);
    place(QStringLiteral("identity"), identityKey, [this] { return buildIdentity(); });

    const auto children = live && listedAsShown ? ChildProcesses::of(pid, monitor_.rows()) : std::vector<ProcessRow>{};
    QString childrenKey;
    if (!children.empty()) {
        for (const auto& child : children)
            childrenKey += QString::number(child.sample.pid) + q(child.sample.name) + q(ZentrolFormat::cpuPercent(child.cpuPercent));
    }
    place(QStringLiteral("children"), childrenKey.isEmpty() ? QString() : childrenKey,
          [children, this] { return new ChildrenSection(children, onSelect_); });

    place(QStringLiteral("signature"),
          row_.sample.path ? QString::number(loaded) + q(details.signature ? details.signature->headline() : "") +
                                 q(details.signature ? details.signature->teamID.value_or("") : "")
                           : QString(),
          [this] { return buildSignature(); });
    const auto keys = details.signature ? details.signature->entitlementKeys : std::vector<std::string>{};
    QString entitlementsKey;
    for (const auto& key : keys) entitlementsKey += q(key) + " ";
    place(QStringLiteral("entitlements"), entitlementsKey.isEmpty() ? QString() : entitlementsKey,
          [keys] { return new EntitlementsSection(keys); });

    QString portsKey;
    for (const auto& socket : details.ports) portsKey += q(InspectorTexts::portChipText(socket)) + " ";
    place(QStringLiteral("listening"), portsKey.isEmpty() ? QString() : portsKey, [this] { return buildListening(); });

    QString filesKey = q(InspectorTexts::openFilesHeader(details.openFileTotal, loaded)) +
                       QString::number(loader_->showFiles()) + QString::number(details.openFiles.size());
    if (!details.openFiles.empty()) filesKey += q(details.openFiles.back().description);
    // The rates follow the store by themselves; the section comes and goes with its readings.
    const ProcessNetworkStore& network = monitor_.processNetwork();
    const bool measured =
        network.availability() == ProcessNetworkStore::Availability::available && network.lastReading().has_value();
    // The rates are read by pid, which an ended process no longer holds.
    place(QStringLiteral("network"), measured && live && listedAsShown ? QString::number(pid) : QString(),
          [this] { return buildNetwork(); });
    place(QStringLiteral("openfiles"), filesKey, [this] { return buildOpenFiles(); });

    place(QStringLiteral("actions"),
          live ? q(std::to_string(pid)) + QString::number(suspended) + QString::number(copied_) +
                     q(facts.bundlePath.value_or(""))
               : QString(),
          [this] { return buildActions(); });

    // An ended process keeps what was loaded, dimmed and inert.
    if (ended_) {
        if (!sections_->graphicsEffect()) {
            auto* effect = new QGraphicsOpacityEffect(sections_);
            effect->setOpacity(0.55);
            sections_->setGraphicsEffect(effect);
        }
        sections_->setEnabled(false);
    } else if (sections_->graphicsEffect()) {
        sections_->setGraphicsEffect(nullptr);
        sections_->setEnabled(true);
    }
    if (auto* more = findChild<InspectorMoreMenu*>()) more->setProcess(row_, facts.bundlePath);
    // Laid out and measured before the scroll position is put back, so it
    // is kept in what is shown now.
    layOutInspectorPane(sections_);
    scroll_->verticalScrollBar()->setValue(scrollValue);
    emit contentChanged();
}

QWidget* ProcessDetailView::buildHeader()
{
    auto* header = new QWidget;
    auto* row = rowLayout(10);
    row->addWidget(new ProcessIconView(row_, row_.sample.pid, monitor_), 0, Qt::AlignVCenter);
    auto* column = columnLayout(2);
    auto* name = new InspectorText(q(row_.sample.name), HalvoraType::Style::title3);
    name->setMaxLines(2);
    name->setSelectable(true);
    name->setObjectName(QStringLiteral("processName"));
    column->addWidget(name);
    auto* line = rowLayout(6);
    auto* pid = fixedText(q("PID " + std::to_string(row_.sample.pid)), HalvoraType::Style::subheadline,
                          InspectorStyle::textSecondary);
    pid->setFont(numberFont(HalvoraType::Style::subheadline, HalvoraFontWeight::medium));
    line->addWidget(pid);
    line->addWidget(fixedText(q("· " + row_.sample.userName), HalvoraType::Style::subheadline, InspectorStyle::textSecondary));
    if (monitor_.suspendedPIDs().contains(row_.sample.pid)) {
        auto* mark = fixedText(QStringLiteral("Suspended"), HalvoraType::Style::caption, [](const QWidget* w) {
            return InspectorStyle::levelColor(w, StatusLevel::elevated);
        });
        mark->setObjectName(QStringLiteral("suspendedMark"));
        line->addWidget(mark);
    }
    if (!ended_) {
        auto* chip = new PreventsSleepChip(PowerAssertionStore::shared(), row_.sample.pid);
        chip->setObjectName(QStringLiteral("preventsSleep"));
        line->addWidget(chip);
    }
    line->addStretch(1);
    column->addLayout(line);
    row->addLayout(column, 1);
    header->setLayout(row);
    return header;
}

QWidget* ProcessDetailView::buildBanner()
{
    if (!ended_) return nullptr;
    auto* banner = new ExitedBanner(*ended_);
    banner->setObjectName(QStringLiteral("exitedBanner"));
    return banner;
}

QWidget* ProcessDetailView::buildNetwork()
{
    auto* traffic = new InspectorNetworkTraffic(row_.sample.pid, monitor_);
    auto* section = new InspectorSection(QStringLiteral("Network"));
    section->content()->addWidget(traffic);
    return section;
}

QWidget* ProcessDetailView::buildCharts()
{
    if (!row_.sample.cpuTimeNs) {
        const bool denied = row_.sample.accessDenied;
        auto* notice = new InspectorText(
            denied ? QStringLiteral("CPU, memory and disk activity of this process can't be read without elevated privileges.")
                   : QStringLiteral("CPU, memory and disk activity are unavailable (the process may be exiting)."),
            HalvoraType::Style::callout, InspectorStyle::textSecondary);
        notice->setSymbol(denied ? QStringLiteral("lock") : QStringLiteral("questionmark.circle"));
        notice->setMaxLines(3);
        return notice;
    }
    const auto points = monitor_.processHistory().points(row_.sample.pid, row_.sample.startTime);
    std::vector<double> cpu, memory, reads, writes;
    for (const auto& point : points) {
        cpu.push_back(point.cpuPercent);
        memory.push_back(static_cast<double>(point.memoryBytes));
        reads.push_back(point.diskReadRate);
        writes.push_back(point.diskWriteRate);
    }
    auto* box = new QWidget;
    auto* column = columnLayout(10);
    const QColor color = InspectorStyle::seriesColor(this, false);
    auto* cpuChart = new InspectorChart(QStringLiteral("CPU"));
    cpuChart->setData(q(ZentrolFormat::cpuPercent(row_.cpuPercent) + "%"), cpu, 100, color);
    auto* memChart = new InspectorChart(QStringLiteral("Memory"));
    memChart->setData(q(ZentrolFormat::bytes(row_.memoryBytes())), memory, 1, color);
    auto* diskChart = new InspectorChart(QStringLiteral("Disk R / W"));
    diskChart->setData(q(ZentrolFormat::byteRate(row_.diskReadRate()) + " · " + ZentrolFormat::byteRate(row_.diskWriteRate())),
                       reads, 65536, color, writes);
    column->addWidget(cpuChart);
    column->addWidget(memChart);
    column->addWidget(diskChart);
    box->setLayout(column);
    return box;
}

QWidget* ProcessDetailView::buildMemoryPeak()
{
    const auto current = currentMemory();
    const auto peak = loader_->details().peakFootprint;
    if (!current || !peak || *peak == 0) return nullptr;
    auto* section = new InspectorSection(QStringLiteral("Memory vs peak"));
    section->content()->setSpacing(5);
    auto* bar = new ProportionBar(6);
    bar->setFraction(std::min(1.0, static_cast<double>(*current) / static_cast<double>(*peak)));
    section->content()->addWidget(bar);
    auto* line = rowLayout(6);
    auto* nowText = fixedText(q("Now " + ZentrolFormat::bytes(current)), HalvoraType::Style::subheadline, InspectorStyle::text);
    nowText->setFont(numberFont(HalvoraType::Style::subheadline, HalvoraFontWeight::medium));
    auto* peakText = fixedText(q("Peak " + ZentrolFormat::bytes(peak)), HalvoraType::Style::subheadline,
                               InspectorStyle::textSecondary);
    peakText->setFont(numberFont(HalvoraType::Style::subheadline, HalvoraFontWeight::medium));
    line->addWidget(nowText);
    line->addStretch(1);
    line->addWidget(peakText);
    section->content()->addLayout(line);
    return section;
}

QWidget* ProcessDetailView::buildIdentity()
{
    const auto& details = loader_->details();
    const auto& facts = loader_->facts();
    const bool loaded = loader_->loaded();
    const auto& s = row_.sample;
    auto* section = new InspectorSection(QStringLiteral("Identity"));
    auto* grid = new InspectorGrid;
    grid->addField(QStringLiteral("Path"), q(s.path.value_or("Unavailable")), true);
    if (details.commandLine) {
        auto* cell = new QWidget;
        auto* line = rowLayout(4);
        auto* text = new InspectorValue(q(*details.commandLine), HalvoraType::Style::monoSmall, 6);
        text->setObjectName(QStringLiteral("commandLine"));
        line->addWidget(text, 1, Qt::AlignTop);
        auto* copy = new InspectorButton({}, QStringLiteral("doc.on.doc"), InspectorButton::Look::borderless);
        copy->setToolTip(QStringLiteral("Copy the command line (secrets are redacted)"));
        copy->setAccessibleName(QStringLiteral("Copy the command line"));
        copy->setObjectName(QStringLiteral("copyCommand"));
        connect(copy, &QAbstractButton::clicked, this,
                [command = *details.commandLine] { DesktopActions::copy(command); });
        line->addWidget(copy, 0, Qt::AlignTop);
        cell->setLayout(line);
        grid->addRow(QStringLiteral("Command"), cell);
    } else if (loaded) {
        grid->addField(QStringLiteral("Command"), q(InspectorTexts::missingCommandText(row_)), false);
    }
    const auto links = ancestorLinks();
    if (links.empty()) {
        grid->addField(QStringLiteral("Parents"), QString::number(s.ppid), false);
    } else {
        auto* cell = new QWidget;
        auto* column = columnLayout(2);
        for (const auto& link : links) {
            auto* button = new InspectorButton(q(link.label), {}, InspectorButton::Look::link);
            button->setObjectName(QStringLiteral("ancestor-%1").arg(link.pid));
            connect(button, &QAbstractButton::clicked, this, [this, pid = link.pid] { onSelect_(pid); });
            column->addWidget(button, 0, Qt::AlignLeft);
        }
        cell->setLayout(column);
        grid->addRow(QStringLiteral("Parents"), cell);
    }
    if (details.workingDirectory)
        grid->addField(QStringLiteral("Folder"),
                       q(abbreviatedHomePath(*details.workingDirectory, ZentrolPaths::homeFolder())), true);
    if (facts.kind) grid->addField(QStringLiteral("Kind"), q(facts.kind->label()), false);
    if (facts.bundle && facts.bundle->identifier) grid->addField(QStringLiteral("Bundle ID"), q(*facts.bundle->identifier), true);
    if (facts.bundle)
        if (auto version = facts.bundle->versionText()) grid->addField(QStringLiteral("Version"), q(*version), true);
    grid->addField(QStringLiteral("User"), q(s.userName + " (" + std::to_string(s.uid) + ")"), false);
    grid->addField(QStringLiteral("Started"), startedText(), false);
    grid->addField(QStringLiteral("Threads"), q(ZentrolFormat::integer(s.threads)), false);
    if (details.launchItem) {
        auto* link = new InspectorButton(q(InspectorTexts::launchItemTitle(*details.launchItem)), {},
                                         InspectorButton::Look::link);
        link->setToolTip(q("Reveal " + details.launchItem->plistPath + " in the file manager"));
        connect(link, &QAbstractButton::clicked, this,
                [path = details.launchItem->plistPath] { DesktopActions::reveal(path); });
        grid->addRow(QStringLiteral("Launched by"), link);
    } else if (loaded) {
        grid->addField(QStringLiteral("Launched by"), QStringLiteral("No launch agent or daemon"), false);
    }
    section->content()->addLayout(grid);
    return section;
}

QWidget* ProcessDetailView::buildSignature()
{
    const auto& signature = loader_->details().signature;
    auto* section = new InspectorSection(QStringLiteral("Code signature"));
    if (!signature) {
        section->content()->addWidget(new InspectorText(loader_->loaded() ? q(std::string(ZentrolFormat::placeholder))
                                                                         : QStringLiteral("Reading…"),
                                                        HalvoraType::Style::callout, InspectorStyle::textSecondary));
        return section;
    }
    auto* grid = new InspectorGrid;
    grid->addField(QStringLiteral("Signed by"), q(signature->headline()), false);
    grid->addField(QStringLiteral("Team ID"), q(signature->teamID.value_or(std::string(ZentrolFormat::placeholder))), true);
    if (signature->identifier) grid->addField(QStringLiteral("Identifier"), q(*signature->identifier), true);
    auto* chips = new QWidget;
    auto* line = rowLayout(6);
    for (const auto& [title, on] : {std::pair{QStringLiteral("Hardened runtime"), signature->hardenedRuntime},
                                    std::pair{QStringLiteral("Sandbox"), signature->sandboxed}}) {
        auto* chip = new ProtectionChip(title, on);
        line->addWidget(chip);
    }
    line->addStretch(1);
    chips->setLayout(line);
    grid->addRow(QStringLiteral("Protections"), chips);
    section->content()->addLayout(grid);
    return section;
}

QWidget* ProcessDetailView::buildListening()
{
    const auto ports = loader_->details().ports;
    if (ports.empty()) return nullptr;
    auto* section = new InspectorSection(QStringLiteral("Listening"));
    auto* chips = new FlowChips;
    std::vector<QString> items;
    for (const auto& socket : ports) items.push_back(q(InspectorTexts::portChipText(socket)));
    chips->setItems(std::move(items));
    connect(chips, &FlowChips::tapped, this, [this, ports](int index) {
        if (navigation_.section() != ZentrolSection::ports) navigation_.setSection(ZentrolSection::ports);
        navigation_.setPortQuery(std::to_string(ports[static_cast<size_t>(index)].port));
    });
    section->content()->addWidget(chips);
    return section;
}

QWidget* ProcessDetailView::buildOpenFiles()
{
    const auto& details = loader_->details();
    auto* section = new InspectorSection(QStringLiteral("Open files"));
    auto* header = rowLayout(6);
    auto* count = fixedText(q(InspectorTexts::openFilesHeader(details.openFileTotal, loader_->loaded())),
                            HalvoraType::Style::callout, InspectorStyle::text);
    count->setFont(numberFont(HalvoraType::Style::callout, HalvoraFontWeight::semibold));
    count->setObjectName(QStringLiteral("openFilesCount"));
    header->addWidget(count);
    header->addStretch(1);
    auto* toggle = new InspectorButton(loader_->showFiles() ? QStringLiteral("Hide List") : QStringLiteral("Show List"), {},
                                       InspectorButton::Look::borderless);
    toggle->setObjectName(QStringLiteral("toggleFiles"));
    toggle->setEnabled(details.openFileTotal.has_value());
    connect(toggle, &QAbstractButton::clicked, this, [this] { setShowFiles(!loader_->showFiles()); });
    header->addWidget(toggle);
    section->content()->addLayout(header);
    if (loader_->showFiles()) {
        auto* summary = new InspectorText(q(InspectorTexts::openFilesSummary(details.openFiles)),
                                          HalvoraType::Style::subheadline, InspectorStyle::textSecondary);
        summary->setMaxLines(2);
        section->content()->addWidget(summary);
        const size_t shown = std::min(details.openFiles.size(), InspectorTexts::openFileRowLimit);
        for (size_t i = 0; i < shown; ++i) {
            const auto& entry = details.openFiles[i];
            auto* line = new InspectorText(q(entry.description), HalvoraType::Style::monoSmall);
            line->setSingleLine(Qt::ElideLeft);
            line->setSymbol(QString::fromLatin1(symbolName(entry.kind).data(), static_cast<qsizetype>(symbolName(entry.kind).size())));
            line->setToolTip(q(entry.description));
            line->setObjectName(QStringLiteral("openFileRow"));
            section->content()->addWidget(line);
        }
        if (auto more = InspectorTexts::moreText(details.openFiles.size(), InspectorTexts::openFileRowLimit))
            section->content()->addWidget(
                new InspectorText(q(*more), HalvoraType::Style::footnote, InspectorStyle::textTertiary));
    }
    return section;
}

QWidget* ProcessDetailView::buildActions()
{
    if (ended_) return nullptr;
    auto* area = new QWidget;
    auto* column = columnLayout(8);
    auto* first = rowLayout(6);
    if (row_.sample.path) {
        auto* reveal = new InspectorButton(QStringLiteral("Reveal"), QStringLiteral("folder"));
        reveal->setObjectName(QStringLiteral("reveal"));
        connect(reveal, &QAbstractButton::clicked, this, &ProcessDetailView::revealExecutable);
        first->addWidget(reveal);
    }
    auto* copy = new InspectorButton(copied_ ? QStringLiteral("Copied") : QStringLiteral("Copy"),
                                     copied_ ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"));
    copy->setObjectName(QStringLiteral("copyReport"));
    copy->setToolTip(QStringLiteral("Copy these details as text (secrets redacted)"));
    connect(copy, &QAbstractButton::clicked, this, &ProcessDetailView::copyReport);
    first->addWidget(copy);
    auto* csv = new InspectorButton(QStringLiteral("CSV…"), QStringLiteral("tablecells"));
    csv->setObjectName(QStringLiteral("csv"));
    csv->setToolTip(QStringLiteral("Save these details as CSV"));
    connect(csv, &QAbstractButton::clicked, this, &ProcessDetailView::saveReportCSV);
    first->addWidget(csv);
    first->addStretch(1);
    auto* more = new InspectorMoreMenu(monitor_);
    more->setProcess(row_, loader_->facts().bundlePath);
    more->setFile([self = QPointer<ProcessDetailView>(this)](PendingSignal r) {
        if (self) self->confirmation_->request(std::move(r));
    });
    connect(more, &InspectorMoreMenu::showInfoPlist, this, &ProcessDetailView::showInfoPlist);
    first->addWidget(more);
    column->addLayout(first);

    auto* second = new QWidget;
    auto* buttons = rowLayout(6);
    const auto& s = row_.sample;
    if (monitor_.suspendedPIDs().contains(s.pid)) {
        auto* resume = new InspectorButton(QStringLiteral("Resume"));
        resume->setObjectName(QStringLiteral("resume"));
        connect(resume, &QAbstractButton::clicked, this, [this] { requestSignal(PendingSignal::Kind::resume); });
        buttons->addWidget(resume);
    } else {
        auto* suspend = new InspectorButton(QStringLiteral("Suspend…"));
        suspend->setObjectName(QStringLiteral("suspend"));
        const auto refusal = ProcessSafety::suspendRefusal(s.pid, s.name, s.path, ProcessSafety::runs(s.kernelThread),
                                                           s.uid, monitor_.currentUID(), monitor_.ownPID());
        suspend->setEnabled(!refusal);
        suspend->setToolTip(q(refusal.value_or("Pause this process (SIGSTOP)")));
        connect(suspend, &QAbstractButton::clicked, this, [this] { requestSignal(PendingSignal::Kind::suspend); });
        buttons->addWidget(suspend);
    }
    // What the operating system stands on, or Zentrol itself, is never offered.
    const auto quitRefusal = ProcessSafety::quitRefusal(s.pid, s.name, ProcessSafety::runs(s.kernelThread), monitor_.ownPID());
    auto* quit = new InspectorButton(QStringLiteral("Quit…"));
    quit->setObjectName(QStringLiteral("quit"));
    connect(quit, &QAbstractButton::clicked, this, [this] { requestSignal(PendingSignal::Kind::quit); });
    buttons->addWidget(quit);
    auto* force = new InspectorButton(QStringLiteral("Force Quit…"), {}, InspectorButton::Look::destructive);
    force->setObjectName(QStringLiteral("forceQuit"));
    connect(force, &QAbstractButton::clicked, this, [this] { requestSignal(PendingSignal::Kind::forceQuit); });
    buttons->addWidget(force);
    for (InspectorButton* button : {quit, force}) {
        button->setEnabled(!quitRefusal);
        if (quitRefusal) button->setToolTip(q(*quitRefusal));
    }
    buttons->addStretch(1);
    second->setLayout(buttons);
    second->setEnabled(s.pid >= 1);
    column->addWidget(second);
    area->setLayout(column);
    return area;
}

InspectorReport ProcessDetailView::makeReport() const
{
    return InspectorTexts::report(row_, loader_->details(), loader_->facts(), monitor_.rows(), now());
}

void ProcessDetailView::copyReport()
{
    DesktopActions::copy(makeReport().text());
    copied_ = true;
    rebuild();
}

void ProcessDetailView::saveReportCSV()
{
    DesktopActions::saveCSV(this, InspectorTexts::csvFileName(row_), InspectorTexts::csvFileBytes(makeReport()));
}

void ProcessDetailView::requestSignal(PendingSignal::Kind kind)
{
    // Asked from what the inspector shows as the button is pressed; the
    // confirmation keeps it.
    confirmation_->request(shownTarget(monitor_, row_).request(kind));
}

void ProcessDetailView::revealExecutable()
{
    if (!row_.sample.path) return;
    DesktopActions::reveal(ProcessNaming::bundlePath(*row_.sample.path).value_or(*row_.sample.path));
}

void ProcessDetailView::setShowFiles(bool show)
{
    loader_->setShowFiles(show);
    rebuild();
}

void ProcessDetailView::showInfoPlist()
{
    const auto& path = loader_->facts().bundlePath;
    if (!path) return;
    if (sheet_) sheet_->close();
    sheet_ = new InfoPlistSheet(q(*path), q(*path), window());
    sheet_->setAttribute(Qt::WA_DeleteOnClose);
    sheet_->open();
}

QStringList ProcessDetailView::sectionTitles() const
{
    QStringList titles;
    auto* layout = sections_->layout();
    for (int i = 0; i < layout->count(); ++i) {
        QWidget* host = layout->itemAt(i)->widget();
        if (!host || host->isHidden()) continue;
        for (auto* section : host->findChildren<InspectorSection*>(Qt::FindDirectChildrenOnly))
            if (!(section->isHidden() && section->testAttribute(Qt::WA_WState_ExplicitShowHide)))
                titles << section->title();
        if (host->objectName() == QStringLiteral("charts") && !host->findChildren<InspectorChart*>().isEmpty())
            titles.prepend(QStringLiteral("Activity"));
    }
    return titles;
}

QWidget* ProcessDetailView::section(const QString& title) const
{
    for (auto* section : findChildren<InspectorSection*>())
        if (section->title() == title || section->title().endsWith(title)) return section;
    return nullptr;
}

}  // namespace zentrol
