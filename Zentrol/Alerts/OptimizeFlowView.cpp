#include "Zentrol/Views/SignalConfirmation.h"
#include "Zentrol/Alerts/OptimizeFlowView.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QGridLayout>

#include <algorithm>

#include "Zentrol/Alerts/AlertsUI.h"
#include "Zentrol/Alerts/OptimizeService.h"
#include "Zentrol/Live/ProcessMonitor.h"
#include "Zentrol/Common/Spinner.h"
#include "Zentrol/Views/DesktopActions.h"
#include "Zentrol/Views/IconProvider.h"
#include "Zentrol/Live/SectionContext.h"
#include "core/system/ZentrolFormat.h"
#include "halvora/HalvoraButton.h"
#include "halvora/HalvoraScrollBars.h"
#include "zentrol/platform/SettingsStore.h"

namespace zentrol {

namespace {

using Style = HalvoraType::Style;

QString q(const std::string& text) { return QString::fromStdString(text); }

QString shortTime(Date date)
{
    const auto when = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(date.timeIntervalSince1970() * 1000));
    return QLocale().toString(when.time(), QLocale::ShortFormat);
}

// A wrapping label: lines break at 440 points, which fits the sheet too,
// so the height it asks for is the height it gets.
HalvoraLabel* wrapping(HalvoraLabel* label)
{
    label->setWrapWidth(440);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return label;
}

QHBoxLayout* row(int spacing, QWidget* parent = nullptr)
{
    auto* layout = new QHBoxLayout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QVBoxLayout* column(int spacing)
{
    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// The icon of the app the process belongs to, 16 points square.
class ProcessIcon : public QWidget {
public:
    explicit ProcessIcon(QIcon icon, QWidget* parent = nullptr) : QWidget(parent), icon_(std::move(icon))
    {
        setFixedSize(16, 16);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        IconProvider::paint(p, icon_, QRectF(rect()), AlertsColors::of(this).tertiary);
    }

private:
    QIcon icon_;
};

std::string outcomeSymbol(const OptimizeOutcome::Status& status)
{
    switch (status.kind) {
    case OptimizeOutcome::Status::Kind::done: return "checkmark.circle.fill";
    case OptimizeOutcome::Status::Kind::failed: return "exclamationmark.triangle";
    case OptimizeOutcome::Status::Kind::stillRunning: return "clock";
    case OptimizeOutcome::Status::Kind::cancelled: return "minus.circle";
    }
    return "clock";
}

AlertsTone outcomeTone(const OptimizeOutcome::Status& status)
{
    switch (status.kind) {
    case OptimizeOutcome::Status::Kind::done: return AlertsTone::normal;
    case OptimizeOutcome::Status::Kind::failed: return AlertsTone::elevated;
    default: return AlertsTone::secondary;
    }
}

AlertsSymbolView* symbol(const QString& name, qreal size, qreal width, AlertsTone tone)
{
    return new AlertsSymbolView(name, size, width, [tone](const AlertsColors& c) { return toneColor(tone, c); });
}

}  // namespace

// --- Texts ------------------------------------------------------------------------------------

QString OptimizeFlowView::applyButtonTitle(int count)
{
    if (count == 0) return tr("Apply");
    return count == 1 ? tr("Apply 1 Action…") : tr("Apply %1 Actions…").arg(count);
}

QString OptimizeFlowView::confirmationTitle(int count)
{
    return count == 1 ? tr("Apply 1 action?") : tr("Apply %1 actions?").arg(count);
}

QString OptimizeFlowView::confirmationMessage(const std::vector<OptimizeProposal>& selected)
{
    QStringList quits, pauses;
    bool purge = false;
    for (const auto& p : selected) {
        if (p.kind == OptimizeActionKind::quitIdleApp || p.kind == OptimizeActionKind::quitOrphanedHelpers)
            quits << q(p.name);
        else if (p.kind == OptimizeActionKind::pauseRunaway)
            pauses << q(p.name);
        else
            purge = true;
    }
    QStringList sentences;
    if (!quits.isEmpty()) sentences << "Quit " + quits.join(", ") + ". Apps can ask to save first.";
    if (!pauses.isEmpty()) sentences << "Pause " + pauses.join(", ") + ".";
    if (purge) sentences << QStringLiteral("Free inactive memory (asks for your password).");
    return sentences.join(' ');
}

// --- The flow -------------------------------------------------------------------------------

OptimizeFlowView::OptimizeFlowView(OptimizeService& service, std::function<void()> onClose, QWidget* parent)
    : QWidget(parent),
      service_(service),
      monitor_(service.monitor()),
      settings_(service.monitor().settings()),
      onClose_(std::move(onClose)),
      layout_(new QVBoxLayout(this))
{
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(16);
    layout_->setAlignment(Qt::AlignTop);
    auto later = [this] {
        if (rebuildQueued_) return;
        rebuildQueued_ = true;
        QTimer::singleShot(0, this, [this] { rebuild(); });
    };
    connect(&service_, &OptimizeService::phaseChanged, this, later);
    connect(&service_, &OptimizeService::planChanged, this, later);
    connect(&service_, &OptimizeService::outcomesChanged, this, later);
    connect(&service_, &OptimizeService::memoryChanged, this, later);
    connect(&service_, &OptimizeService::autoResumeChanged, this, later);
    connect(&monitor_, &ProcessMonitor::suspendedPIDsChanged, this, later);
    connect(&service_, &OptimizeService::selectionChanged, this, &OptimizeFlowView::updateSelection);
    rebuild();
}

void OptimizeFlowView::setThresholdsExpanded(bool open)
{
    thresholdsOpen_ = open;
    rebuild();
}

void OptimizeFlowView::setLeftAloneExpanded(bool open)
{
    leftAloneOpen_ = open;
    rebuild();
}

void OptimizeFlowView::requestApply()
{
    const auto selected = service_.selectedProposals();
    if (selected.empty()) return;
    const int n = static_cast<int>(selected.size());
    if (confirm) {
        if (confirm(confirmationTitle(n), confirmationMessage(selected))) service_.apply(selected);
        return;
    }
    // A sheet over the flow with no nested event loop: the flow rebuilds its
    // rows (the Apply button among them) when the service or the paused
    // processes change while it is open.
    if (confirmation_) confirmation_->close();
    const QString title = confirmationTitle(n);
    // Quitting or pausing processes ends or stops what they were doing.
    const bool ends = std::any_of(selected.begin(), selected.end(), [](const auto& p) {
        return p.kind == OptimizeActionKind::quitIdleApp || p.kind == OptimizeActionKind::quitOrphanedHelpers ||
               p.kind == OptimizeActionKind::pauseRunaway;
    });
    // Apply does what the sheet lists, whatever a scan finds meanwhile.
    auto* box = new ConfirmationAlert(title, confirmationMessage(selected),
                                      {{tr("Cancel"), false, {}},
                                       {tr("Apply"), ends, [this, selected] { service_.apply(selected); }}},
                                      this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    confirmation_ = box;
    box->open();
}

ConfirmationAlert* OptimizeFlowView::confirmation() const { return confirmation_.data(); }

void OptimizeFlowView::updateSelection()
{
    for (auto* check : findChildren<CheckRow*>()) {
        const QString id = check->property("proposalID").toString();
        const QSignalBlocker block(check);
        check->setChecked(service_.selection().contains(id.toStdString()));
    }
    if (applyButton_) {
        const int n = static_cast<int>(service_.selectedProposals().size());
        applyButton_->setText(applyButtonTitle(n));
        applyButton_->setEnabled(n > 0);
        applyButton_->updateGeometry();
    }
}

void OptimizeFlowView::rebuild()
{
    rebuildQueued_ = false;
    applyButton_ = nullptr;
    clearLayout(layout_);
    layout_->addWidget(header());
    switch (service_.phase().kind) {
    case OptimizeService::PhaseKind::idle: addIdleScreen(); break;
    case OptimizeService::PhaseKind::scanning: addProgressCard(tr("Looking for idle apps and runaway processes…")); break;
    case OptimizeService::PhaseKind::ready:
        if (service_.plan()) addReadyScreen(*service_.plan());
        break;
    case OptimizeService::PhaseKind::applying:
        addProgressCard(q(service_.phase().step));
        addOutcomeList();
        break;
    case OptimizeService::PhaseKind::done: addDoneScreen(); break;
    }
    layout_->addStretch(1);
}

QWidget* OptimizeFlowView::header()
{
    auto* box = new QWidget;
    auto* h = row(10, box);
    auto* wand = symbol("wand.and.stars", 20, 26, AlertsTone::accent);
    h->addWidget(wand, 0, Qt::AlignTop);
    auto* titles = column(2);
    titles->addWidget(alertsLabel(tr("Optimize"), Style::title2, AlertsTone::text));
    titles->addWidget(wrapping(alertsLabel(tr("Zentrol suggests, you choose. Nothing happens until you confirm."),
                                           Style::callout, AlertsTone::secondary)));
    h->addLayout(titles, 1);
    if (onClose_) {
        auto* done = new HalvoraButton(tr("Done"), HalvoraButton::Kind::quiet);
        done->setShortcut(QKeySequence(Qt::Key_Escape));
        connect(done, &QAbstractButton::clicked, this, [this] { onClose_(); });
        h->addWidget(done, 0, Qt::AlignTop);
    }
    return box;
}

void OptimizeFlowView::addIdleScreen()
{
    auto* card = new AlertsCard(14, 12);
    auto* explainer = column(6);
    const std::pair<const char*, QString> rows[] = {
        {"moon.zzz", tr("Big apps you aren't using: no windows on screen, idle, not playing anything.")},
        {"pause.circle", tr("Background processes stuck at high CPU.")},
        {"square.stack.3d.down.right", tr("Helpers left running after their app quit.")},
        {"arrow.triangle.2.circlepath", tr("Login items and agents that keep relaunching.")},
    };
    for (const auto& [icon, text] : rows) {
        auto* r = row(8);
        r->addWidget(symbol(icon, 12, 18, AlertsTone::accent), 0, Qt::AlignTop);
        r->addWidget(wrapping(alertsLabel(text, Style::callout, AlertsTone::text)), 1);
        explainer->addLayout(r);
    }
    card->content()->addLayout(explainer);
    card->content()->addWidget(wrapping(alertsLabel(
        tr("Never touched: the system and other users' processes, Zentrol, and the app you're using. Apps quit "
           "normally, so they can ask to save."),
        Style::subheadline, AlertsTone::tertiary)));
    card->content()->addWidget(thresholds());
    auto* scan = new HalvoraButton(tr("Scan"), HalvoraButton::Kind::prominent);
    scan->setSymbol(QStringLiteral("magnifyingglass"));
    scan->setMinimumWidth(90);
    scan->setShortcut(QKeySequence(Qt::Key_Return));
    connect(scan, &QAbstractButton::clicked, this, [this] { service_.startScan(); });
    card->content()->addWidget(scan, 0, Qt::AlignLeft);
    layout_->addWidget(card);
}

QWidget* OptimizeFlowView::thresholds()
{
    auto* box = new QWidget;
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    auto* toggle = new DisclosureButton(tr("Thresholds"), HalvoraType::spec(Style::callout).withWeight(HalvoraFontWeight::medium));
    toggle->setChecked(thresholdsOpen_);
    connect(toggle, &QAbstractButton::toggled, this, [this](bool open) {
        thresholdsOpen_ = open;
        QTimer::singleShot(0, this, [this] { rebuild(); });
    });
    v->addWidget(toggle, 0, Qt::AlignLeft);
    if (!thresholdsOpen_) return box;

    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(6);
    const auto current = OptimizeService::readSettings(settings_);
    auto addRow = [&](int r, const QString& label, QStringList titles, int selected, std::function<void(int)> store) {
        grid->addWidget(alertsLabel(label, Style::callout, AlertsTone::text), r, 0, Qt::AlignLeft | Qt::AlignVCenter);
        auto* picker = new ChoiceButton(std::move(titles), selected, 110);
        connect(picker, &ChoiceButton::chosen, this, std::move(store));
        grid->addWidget(picker, r, 1, Qt::AlignLeft);
    };
    // The stored value picks the item; a value that is no choice shows none.
    auto indexOf = [](const auto& choices, const auto& value) {
        for (size_t i = 0; i < choices.size(); ++i)
            if (choices[i] == value) return static_cast<int>(i);
        return -1;
    };
    const auto storedBytes = settings_.exactInteger(OptimizeService::idleAppBytesKey);
    QStringList bytes;
    for (auto b : OptimizeSettings::idleAppChoices) bytes << q(ZentrolFormat::bytes(b));
    addRow(0, tr("Idle apps larger than"), bytes,
           indexOf(OptimizeSettings::idleAppChoices, static_cast<uint64_t>(storedBytes.value_or(1'073'741'824))),
           [this](int i) { settings_.setInteger(OptimizeService::idleAppBytesKey, static_cast<int64_t>(OptimizeSettings::idleAppChoices[i])); });
    QStringList cpu;
    for (auto c : OptimizeSettings::runawayCPUChoices) cpu << tr("%1%").arg(static_cast<int>(c));
    addRow(1, tr("Runaway: CPU above"), cpu,
           indexOf(OptimizeSettings::runawayCPUChoices, settings_.exactNumber(OptimizeService::runawayCPUKey).value_or(80)),
           [this](int i) { settings_.setDouble(OptimizeService::runawayCPUKey, OptimizeSettings::runawayCPUChoices[i]); });
    QStringList durations;
    for (auto s : OptimizeSettings::runawayDurationChoices) durations << tr("%1 min").arg(static_cast<int>(s / 60));
    addRow(2, tr("for at least"), durations,
           indexOf(OptimizeSettings::runawayDurationChoices,
                   settings_.exactNumber(OptimizeService::runawaySecondsKey).value_or(120)),
           [this](int i) { settings_.setDouble(OptimizeService::runawaySecondsKey, OptimizeSettings::runawayDurationChoices[i]); });
    QStringList resumes;
    for (auto s : OptimizeSettings::autoResumeChoices)
        resumes << (s ? tr("after %1 min").arg(static_cast<int>(*s / 60)) : tr("Manually"));
    const auto storedResume = settings_.exactNumber(OptimizeService::autoResumeSecondsKey).value_or(600);
    addRow(3, tr("Resume paused processes"), resumes,
           indexOf(OptimizeSettings::autoResumeChoices,
                   storedResume > 0 ? std::optional<double>(storedResume) : std::optional<double>()),
           [this](int i) {
               const auto choice = OptimizeSettings::autoResumeChoices[i];
               settings_.setDouble(OptimizeService::autoResumeSecondsKey, choice ? *choice : 0);
           });
    (void)current;
    grid->setColumnStretch(2, 1);
    v->addLayout(grid);
    return box;
}

void OptimizeFlowView::addProgressCard(const QString& message)
{
    auto* card = new AlertsCard(14, 0);
    auto* h = row(10);
    // A small ring that turns while the service works.
    const Spinner::Look ring{.side = 16, .lineWidth = 2, .sweep = 100,
                             .track = HalvoraThemeColor::Token::textSecondary, .trackAlpha = 0.25};
    h->addWidget(new Spinner(ring), 0, Qt::AlignVCenter);
    h->addWidget(wrapping(alertsLabel(message, Style::callout, AlertsTone::secondary)), 1);
    card->content()->addLayout(h);
    layout_->addWidget(card);
}

void OptimizeFlowView::addOutcomeList()
{
    if (service_.outcomes().empty()) return;
    auto* card = new AlertsCard(12, 6);
    for (const auto& outcome : service_.outcomes()) {
        auto* h = row(8);
        h->addWidget(symbol(q(outcomeSymbol(outcome.status)), 12, 16, outcomeTone(outcome.status)), 0, Qt::AlignVCenter);
        h->addWidget(wrapping(alertsLabel(q(outcome.text()), Style::callout, AlertsTone::text)), 1);
        // A pause that still holds: when it ends by itself, and a way to end it now.
        std::optional<int32_t> paused;
        if (outcome.kind == OptimizeActionKind::pauseRunaway && outcome.status.kind == OptimizeOutcome::Status::Kind::done &&
            service_.plan()) {
            for (const auto& p : service_.plan()->proposals)
                if (p.id() == outcome.proposalID) {
                    if (monitor_.suspendedPIDs().contains(p.pid)) paused = p.pid;
                    break;
                }
        }
        if (paused) {
            if (auto when = service_.autoResume().find(*paused); when != service_.autoResume().end())
                h->addWidget(alertsLabel(tr("resumes %1").arg(shortTime(when->second)), Style::subheadline, AlertsTone::tertiary));
            auto* resume = new HalvoraButton(tr("Resume"), HalvoraButton::Kind::quiet);
            const int32_t pid = *paused;
            connect(resume, &QAbstractButton::clicked, this, [this, pid] { (void)service_.resume(pid); });
            h->addWidget(resume);
        }
        card->content()->addLayout(h);
    }
    layout_->addWidget(card);
}

QWidget* OptimizeFlowView::proposalRow(const OptimizeProposal& proposal)
{
    auto* check = new CheckRow;
    check->setProperty("proposalID", q(proposal.id()));
    check->setChecked(service_.selection().contains(proposal.id()));
    check->setAccessibleName(q(proposal.name));
    check->setAccessibleDescription(proposal.caution ? q(*proposal.caution) : QString());
    auto* h = check->content();
    h->setAlignment(Qt::AlignTop);
    if (monitor_.rowsByPID().contains(proposal.pid)) {
        auto* icon = new ProcessIcon(IconProvider::shared().icon(monitor_, proposal.pid).value_or(QIcon()));
        icon->setAccessibleName(QString());
        h->addWidget(icon, 0, Qt::AlignTop);
    } else {
        h->addWidget(symbol(proposal.kind == OptimizeActionKind::purgeMemory ? "memorychip" : "app.dashed", 12, 16,
                            AlertsTone::secondary),
                     0, Qt::AlignTop);
    }
    auto* texts = column(2);
    texts->addWidget(alertsLabel(q(proposal.name), Style::callout, AlertsTone::text, nullptr, HalvoraFontWeight::medium));
    texts->addWidget(wrapping(alertsLabel(q(proposal.detail), Style::subheadline, AlertsTone::secondary)));
    if (proposal.caution)
        texts->addWidget(wrapping(alertsLabel(
            q(*proposal.caution), Style::subheadline,
            proposal.kind == OptimizeActionKind::purgeMemory ? AlertsTone::tertiary : AlertsTone::elevated)));
    h->addLayout(texts, 1);
    const std::string id = proposal.id();
    connect(check, &QAbstractButton::toggled, this, [this, id](bool on) { service_.setSelected(id, on); });
    return check;
}

void OptimizeFlowView::addReadyScreen(const OptimizePlan& plan)
{
    const bool onlyPurge = std::all_of(plan.proposals.begin(), plan.proposals.end(),
                                       [](const auto& p) { return p.kind == OptimizeActionKind::purgeMemory; });
    if (onlyPurge && plan.suggestions.empty()) {
        auto* card = new AlertsCard(14, 6);
        auto* h = row(6);
        h->addWidget(symbol("checkmark.seal", 13, 18, AlertsTone::normal), 0, Qt::AlignVCenter);
        h->addWidget(alertsLabel(tr("Nothing worth doing right now"), Style::headline, AlertsTone::normal), 1);
        card->content()->addLayout(h);
        card->content()->addWidget(wrapping(alertsLabel(
            tr("No idle app over the size limit, no runaway process, no leftover helpers."), Style::callout,
            AlertsTone::secondary)));
        layout_->addWidget(card);
    }
    for (auto kind : EnumCases<OptimizeActionKind>::all) {
        std::vector<const OptimizeProposal*> group;
        for (const auto& p : plan.proposals)
            if (p.kind == kind) group.push_back(&p);
        if (group.empty()) continue;
        auto* card = new AlertsCard(12, 8);
        card->content()->addWidget(alertsLabel(q(std::string(title(kind))).toUpper(), Style::sectionLabel, AlertsTone::secondary));
        for (const auto* p : group) card->content()->addWidget(proposalRow(*p));
        layout_->addWidget(card);
    }
    if (!plan.suggestions.empty()) {
        auto* card = new AlertsCard(12, 8);
        card->content()->addWidget(alertsLabel(tr("KEEPS RELAUNCHING"), Style::sectionLabel, AlertsTone::secondary));
        for (const auto& s : plan.suggestions) {
            auto* h = row(8);
            h->addWidget(symbol("arrow.triangle.2.circlepath", 12, 16, AlertsTone::elevated), 0, Qt::AlignTop);
            auto* texts = column(2);
            texts->addWidget(alertsLabel(q(s.name), Style::callout, AlertsTone::text, nullptr, HalvoraFontWeight::medium));
            texts->addWidget(wrapping(alertsLabel(q(s.detail), Style::subheadline, AlertsTone::secondary)));
            // Advice only: the buttons open the settings or the file manager for the user.
            auto* buttons = row(8);
            auto* loginItems = new HalvoraButton(tr("Open Login Items"), HalvoraButton::Kind::quiet);
            connect(loginItems, &QAbstractButton::clicked, this, [] { openURLString(loginItemsSettingsAddress); });
            buttons->addWidget(loginItems);
            if (s.plistPath) {
                auto* reveal = new HalvoraButton(tr("Show Launch Agent"), HalvoraButton::Kind::quiet);
                connect(reveal, &QAbstractButton::clicked, this, [path = *s.plistPath] { revealInFileManager(path); });
                buttons->addWidget(reveal);
            }
            buttons->addStretch(1);
            texts->addSpacing(2);
            texts->addLayout(buttons);
            h->addLayout(texts, 1);
            card->content()->addLayout(h);
        }
        layout_->addWidget(card);
    }
    if (!plan.skipped.empty()) {
        auto* card = new AlertsCard(12, 4);
        auto* toggle = new DisclosureButton(tr("Left alone (%1)").arg(plan.skipped.size()),
                                            HalvoraType::spec(Style::callout).withWeight(HalvoraFontWeight::medium));
        toggle->setChecked(leftAloneOpen_);
        connect(toggle, &QAbstractButton::toggled, this, [this](bool open) {
            leftAloneOpen_ = open;
            QTimer::singleShot(0, this, [this] { rebuild(); });
        });
        card->content()->addWidget(toggle, 0, Qt::AlignLeft);
        if (leftAloneOpen_) {
            card->content()->addSpacing(4);
            for (const auto& s : plan.skipped) {
                auto* h = row(4);
                h->addWidget(alertsLabel(q(s.name), Style::subheadline, AlertsTone::text));
                h->addWidget(alertsLabel("· " + q(s.reason), Style::subheadline, AlertsTone::secondary));
                h->addStretch(1);
                h->addWidget(alertsLabel(s.memoryBytes ? q(ZentrolFormat::bytes(*s.memoryBytes)) : QStringLiteral("—"),
                                         Style::subheadline, AlertsTone::tertiary));
                card->content()->addLayout(h);
            }
        }
        layout_->addWidget(card);
    }
    auto* bar = row(10);
    auto* again = new HalvoraButton(tr("Scan Again"), HalvoraButton::Kind::quiet);
    connect(again, &QAbstractButton::clicked, this, [this] { service_.startScan(); });
    bar->addWidget(again);
    if (auto at = service_.scannedAt())
        bar->addWidget(alertsLabel(tr("Scanned %1").arg(shortTime(*at)), Style::subheadline, AlertsTone::tertiary));
    bar->addStretch(1);
    const int n = static_cast<int>(service_.selectedProposals().size());
    applyButton_ = new HalvoraButton(applyButtonTitle(n), HalvoraButton::Kind::prominent);
    applyButton_->setEnabled(n > 0);
    applyButton_->setShortcut(QKeySequence(Qt::Key_Return));
    connect(applyButton_, &QAbstractButton::clicked, this, &OptimizeFlowView::requestApply);
    bar->addWidget(applyButton_);
    layout_->addLayout(bar);
}

void OptimizeFlowView::addDoneScreen()
{
    auto* card = new AlertsCard(14, 10);
    card->content()->addWidget(alertsLabel(q(OptimizeSummary::actionsLine(service_.outcomes())), Style::title3, AlertsTone::text));
    auto* lines = column(3);
    const QFont number = HalvoraType::spec(Style::callout).withTabularDigits(true).font();
    auto addLine = [&](const std::string& text) {
        auto* label = wrapping(alertsLabel(q(text), Style::callout, AlertsTone::secondary));
        label->setFont(number);
        lines->addWidget(label);
    };
    addLine(OptimizeSummary::memoryLine(service_.before(), service_.after()));
    if (auto compressed = OptimizeSummary::compressedLine(service_.before(), service_.after())) addLine(*compressed);
    card->content()->addLayout(lines);
    card->content()->addWidget(wrapping(alertsLabel(
        tr("Measured by Zentrol right before and a few seconds after. Freed memory often shows up as cache first."),
        Style::subheadline, AlertsTone::tertiary)));
    layout_->addWidget(card);
    addOutcomeList();
    auto* bar = row(10);
    auto* again = new HalvoraButton(tr("Scan Again"), HalvoraButton::Kind::quiet);
    connect(again, &QAbstractButton::clicked, this, [this] { service_.startScan(); });
    bar->addWidget(again);
    bar->addStretch(1);
    if (!onClose_) {
        auto* done = new HalvoraButton(tr("Done"), HalvoraButton::Kind::quiet);
        connect(done, &QAbstractButton::clicked, this, [this] { service_.reset(); });
        bar->addWidget(done);
    }
    layout_->addLayout(bar);
}

// --- Hosts -------------------------------------------------------------------------------------

namespace {

// The page under the flow, on the theme's background.
class BackgroundPage : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), AlertsColors::of(this).background);
    }
};

QWidget* framed(OptimizeFlowView* flow, int maxWidth)
{
    auto* page = new BackgroundPage;
    auto* h = new QHBoxLayout(page);
    h->setContentsMargins(18, 18, 18, 18);
    if (maxWidth > 0) flow->setMaximumWidth(maxWidth);
    h->addWidget(flow, 1, Qt::AlignTop);
    if (maxWidth > 0) h->addStretch(0);
    page->setAutoFillBackground(false);
    return page;
}

void paintBackground(QWidget* widget)
{
    QPainter painter(widget);
    painter.fillRect(widget->rect(), AlertsColors::of(widget).background);
}

}  // namespace

OptimizeSectionView::OptimizeSectionView(SectionContext& context, QWidget* parent)
    : OptimizeSectionView(*context.optimize, parent)
{
}

OptimizeSectionView::OptimizeSectionView(OptimizeService& service, QWidget* parent)
    : QScrollArea(parent), flow_(new OptimizeFlowView(service))
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    halvoraScrollBars(this);
    QWidget* page = framed(flow_, 720);
    setWidget(page);
    viewport()->setAutoFillBackground(false);
    page->setStyleSheet(QString());
}

void OptimizeSectionView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), AlertsColors::of(this).background);
    QScrollArea::paintEvent(event);
}

OptimizeSheet::OptimizeSheet(OptimizeService& service, QWidget* parent)
    : QDialog(parent), flow_(new OptimizeFlowView(service, [this] { accept(); }))
{
    setFixedSize(560, 560);
    setWindowTitle(tr("Optimize"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    halvoraScrollBars(scroll);
    scroll->viewport()->setAutoFillBackground(false);
    QWidget* page = framed(flow_, 0);
    scroll->setWidget(page);
    v->addWidget(scroll);
}

void OptimizeSheet::paintEvent(QPaintEvent*) { paintBackground(this); }

}  // namespace zentrol
