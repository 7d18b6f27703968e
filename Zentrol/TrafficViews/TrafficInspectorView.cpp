#include "Zentrol/TrafficViews/TrafficInspectorView.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "Zentrol/Common/Hairline.h"
#include "Zentrol/Common/Spinner.h"
#include "Zentrol/Network/SortHeader.h"
#include "Zentrol/TrafficEngine/TrafficInspectorStore.h"
#include "Zentrol/TrafficViews/FlowDetailView.h"
#include "Zentrol/TrafficViews/FlowFilterBar.h"
#include "Zentrol/TrafficViews/FlowListView.h"
#include "Zentrol/TrafficViews/FlowPresentation.h"
#include "Zentrol/TrafficViews/FlowRowLayout.h"
#include "Zentrol/TrafficViews/SymbolButton.h"
#include "Zentrol/TrafficViews/TrafficTheme.h"
#include "halvora/SoftSegmented.h"

namespace zentrol {

namespace {

using Role = TrafficTheme::Role;
using Phase = TrafficInspectorStore::Phase;
namespace P = FlowPresentation;

constexpr const char* startTitle = "Start Capture";
// The least room the list keeps for its address column, and what it gets
// before the detail goes under the list.
constexpr int minimumAddressWidth = 80;
constexpr int besideAddressWidth = 120;
constexpr int idealDetailWidth = 460;

// A splitter whose handle is a hairline in the theme's stroke colour.
class HairlineSplitter : public QSplitter {
public:
    explicit HairlineSplitter(QWidget* parent) : QSplitter(Qt::Horizontal, parent) {}

protected:
    QSplitterHandle* createHandle() override { return new Handle(orientation(), this); }

private:
    class Handle : public QSplitterHandle {
    public:
        using QSplitterHandle::QSplitterHandle;

    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter(this).fillRect(rect(), TrafficTheme::color(Role::stroke, this));
        }
    };
};

// The empty detail pane's globe.
class Globe : public QWidget {
public:
    explicit Globe(QWidget* parent) : QWidget(parent) { setFixedSize(44, 44); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        TrafficTheme::paintSymbol(p, "network", QRectF(rect()), 30, TrafficTheme::color(Role::textTertiary, this));
    }
};

// The banner's warning glyph.
class Warning : public QWidget {
public:
    explicit Warning(QWidget* parent) : QWidget(parent) { setFixedSize(18, 18); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        TrafficTheme::paintSymbol(p, "exclamationmark.triangle.fill", QRectF(rect()), 12,
                                  TrafficTheme::level(StatusLevel::elevated, this));
    }
};

// A strip washed in the warning colour.
class Banner : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QColor wash = TrafficTheme::level(StatusLevel::elevated, this);
        wash.setAlphaF(0.12f);
        QPainter(this).fillRect(rect(), wash);
    }
};

}  // namespace

TrafficInspectorView::TrafficInspectorView(TrafficInspectorStore& store, QWidget* parent)
    : QWidget(parent), store_(store)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header row.
    auto* header = new QWidget(this);
    // Wraps onto a second line in a narrow window instead of cutting controls.
    auto* row = new FlowRowLayout(header);
    row->setContentsMargins(14, 8, 14, 8);
    row->setSpacing(10, 6);
    row->setTrailingGap(6);
    capture_ = new SymbolButton("record.circle", startTitle, header);
    capture_->setBordered(true);
    capture_->setRole(Role::text);
    connect(capture_, &QAbstractButton::clicked, this, &TrafficInspectorView::toggleCapture);
    captureShortcut_ = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R), this);
    connect(captureShortcut_, &QShortcut::activated, capture_, &QAbstractButton::click);
    row->addWidget(capture_);
    QStringList modes;
    for (CaptureMode m : EnumCases<CaptureMode>::all) modes << QString::fromStdString(std::string(title(m)));
    mode_ = new SoftSegmented(QString::fromStdString(std::string(title(store_.mode()))), modes, {}, header);
    connect(mode_, &SoftSegmented::selectionWritten, this, [this](const QString& value) {
        for (CaptureMode m : EnumCases<CaptureMode>::all)
            if (QString::fromStdString(std::string(title(m))) == value) store_.setMode(m);
    });
    row->addWidget(mode_);
    portGroup_ = new QWidget(header);
    auto* portRow = new QHBoxLayout(portGroup_);
    portRow->setContentsMargins(0, 0, 0, 0);
    portRow->setSpacing(4);
    portRow->addWidget(TrafficTheme::label(QStringLiteral("127.0.0.1:"), HalvoraType::Style::monoSmall,
                                           Role::textSecondary, portGroup_));
    port_ = new QLineEdit(portGroup_);
    port_->setPlaceholderText(QStringLiteral("Port"));
    port_->setFixedWidth(56);
    port_->setFont(TrafficTheme::font(HalvoraType::Style::monoSmall));
    port_->setValidator(new QIntValidator(port_));
    port_->setText(QString::number(store_.port()));
    connect(port_, &QLineEdit::editingFinished, this, &TrafficInspectorView::commitPort);
    portRow->addWidget(port_);
    portGroup_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    portGroup_->setToolTip(QStringLiteral("Proxy address. In Manual mode, configure the device or simulator to use it."));
    row->addWidget(portGroup_);
    allowLAN_ = new QCheckBox(QStringLiteral("Allow other devices"), header);
    allowLAN_->setFont(TrafficTheme::font(HalvoraType::Style::subheadline));
    allowLAN_->setToolTip(QStringLiteral(
        "Listen on all network interfaces so a phone on this network can use the proxy. Only private-network "
        "addresses are accepted, and they can't reach this Mac's localhost services. Off = this Mac only."));
    connect(allowLAN_, &QCheckBox::toggled, this, [this](bool on) { store_.setAllowLAN(on); });
    row->addWidget(allowLAN_);
    spinner_ = new Spinner({.side = 16, .lineWidth = 2, .sweep = 270}, header);
    row->addWidget(spinner_);
    badge_ = new RecordingBadge(header);
    row->addTrailingWidget(badge_);
    readiness_ = new SymbolButton({}, {}, header);
    connect(readiness_, &QAbstractButton::clicked, this, &TrafficInspectorView::openToolsForReadiness);
    row->addTrailingWidget(readiness_);
    toolsButton_ = new SymbolButton("slider.horizontal.3", QStringLiteral("Tools"), header);
    toolsButton_->setToolTip(QStringLiteral(
        "SSL Proxying list, Map Local, Map Remote, Breakpoints, Block/Allow list, Network Conditions, certificate"));
    connect(toolsButton_, &QAbstractButton::clicked, this, &TrafficInspectorView::openTools);
    row->addTrailingWidget(toolsButton_);
    column->addWidget(header);

    // Message banner.
    banner_ = new Banner(this);
    auto* bannerRow = new QHBoxLayout(banner_);
    bannerRow->setContentsMargins(14, 6, 14, 6);
    bannerRow->addWidget(new Warning(banner_));
    bannerText_ = TrafficTheme::label({}, HalvoraType::Style::subheadline, Role::text, banner_);
    bannerText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    bannerText_->setWordWrap(true);
    bannerRow->addWidget(bannerText_, 1);
    auto* dismiss = new SymbolButton({}, QStringLiteral("Dismiss"), banner_);
    dismiss->setRole(Role::accent);
    connect(dismiss, &QAbstractButton::clicked, this, &TrafficInspectorView::dismissMessages);
    bannerRow->addWidget(dismiss);
    column->addWidget(banner_);

    filter_ = new FlowFilterBar(store_, this);
    column->addWidget(filter_);
    column->addWidget(new Hairline(this));

    split_ = new HairlineSplitter(this);
    split_->setChildrenCollapsible(false);
    split_->setHandleWidth(1);
    list_ = new FlowListView(store_, split_);
    list_->setMinimumWidth(FlowListView::fixedColumnsWidth() + minimumAddressWidth);
    // In a window too short for the whole detail, the detail scrolls rather
    // than cutting its header or pickers.
    detailScroll_ = new QScrollArea(split_);
    detailScroll_->setFrameShape(QFrame::NoFrame);
    detailScroll_->setWidgetResizable(true);
    detailScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    detailScroll_->setMinimumHeight(120);
    detailPane_ = new QStackedWidget;
    detailPane_->setMinimumWidth(320);
    empty_ = new QWidget;
    auto* emptyColumn = new QVBoxLayout(empty_);
    emptyColumn->setContentsMargins(12, 12, 12, 12);
    emptyColumn->setSpacing(8);
    emptyColumn->addStretch(1);
    emptyColumn->addWidget(new Globe(empty_), 0, Qt::AlignHCenter);
    emptyTitle_ = TrafficTheme::label({}, HalvoraType::Style::callout, Role::textSecondary, empty_);
    emptyTitle_->setAlignment(Qt::AlignHCenter);
    emptyTitle_->setWordWrap(true);
    emptyColumn->addWidget(emptyTitle_);
    emptyHint_ = TrafficTheme::label({}, HalvoraType::Style::footnote, Role::textTertiary, empty_);
    emptyHint_->setAlignment(Qt::AlignHCenter);
    emptyHint_->setWordWrap(true);
    // Wrapped to a fixed measure (the pane is at least 320 wide), so the
    // label's height follows its text.
    emptyHint_->setFixedWidth(296);
    emptyColumn->addWidget(emptyHint_, 0, Qt::AlignHCenter);
    emptyColumn->addStretch(1);
    detailPane_->addWidget(empty_);
    detailScroll_->setWidget(detailPane_);
    split_->addWidget(list_);
    split_->addWidget(detailScroll_);
    // A wider window widens the list: the addresses get the room.
    split_->setStretchFactor(0, 1);
    split_->setStretchFactor(1, 0);
    split_->installEventFilter(this);
    column->addWidget(split_, 1);

    connect(&store_, &TrafficInspectorStore::phaseChanged, this, &TrafficInspectorView::refreshHeader);
    connect(&store_, &TrafficInspectorStore::modeChanged, this, &TrafficInspectorView::refreshHeader);
    connect(&store_, &TrafficInspectorStore::portChanged, this, &TrafficInspectorView::refreshHeader);
    connect(&store_, &TrafficInspectorStore::allowLANChanged, this, &TrafficInspectorView::refreshHeader);
    connect(&store_, &TrafficInspectorStore::readinessChanged, this, &TrafficInspectorView::refreshReadiness);
    connect(&store_, &TrafficInspectorStore::rulesChanged, this, &TrafficInspectorView::refreshReadiness);
    connect(&store_, &TrafficInspectorStore::errorMessageChanged, this, &TrafficInspectorView::refreshBanner);
    connect(&store_, &TrafficInspectorStore::recoveryMessageChanged, this, &TrafficInspectorView::refreshBanner);
    connect(&store_, &TrafficInspectorStore::readinessChanged, this, &TrafficInspectorView::refreshBanner);
    connect(&store_, &TrafficInspectorStore::selectionChanged, this, &TrafficInspectorView::refreshDetail);
    connect(&store_, &TrafficInspectorStore::flowsChanged, this, &TrafficInspectorView::refreshDetail);
    connect(&store_, &TrafficInspectorStore::phaseChanged, this, &TrafficInspectorView::refreshDetail);
    connect(&store_, &TrafficInspectorStore::modeChanged, this, &TrafficInspectorView::refreshDetail);
    connect(&store_, &TrafficInspectorStore::portChanged, this, &TrafficInspectorView::refreshDetail);
    TrafficTheme::follow(this);
    // What the key store holds now, and a certificate it can't read said.
    store_.refreshReadiness();
    refreshHeader();
    refreshReadiness();
    refreshBanner();
    refreshDetail();
}

QWidget* TrafficInspectorView::makeWindow()
{
    auto* view = new TrafficInspectorView(TrafficInspectorStore::shared());
    view->setWindowTitle(QStringLiteral("Traffic Inspector"));
    view->resize(1180, 720);
    return view;
}

bool TrafficInspectorView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == split_ && event->type() == QEvent::Resize) arrangeSplit(false);
    return QWidget::eventFilter(watched, event);
}

// The detail sits beside the list while both fit with the list's address
// column readable, and under it otherwise. Beside, the detail takes two
// fifths up to its ideal width and the list the rest.
void TrafficInspectorView::arrangeSplit(bool force)
{
    const int width = split_->width();
    const int height = split_->height();
    if (width <= 0 || height <= 0) return;
    const int detailMinimum = std::max(detailPane_->minimumWidth(), detailPane_->minimumSizeHint().width());
    const int listBeside = FlowListView::fixedColumnsWidth() + besideAddressWidth;
    const bool beside = width >= listBeside + split_->handleWidth() + detailMinimum;
    const Qt::Orientation wanted = beside ? Qt::Horizontal : Qt::Vertical;
    if (arranged_ == wanted && !force) return;
    arranged_ = wanted;
    split_->setOrientation(wanted);
    list_->setMinimumWidth(beside ? FlowListView::fixedColumnsWidth() + minimumAddressWidth : 0);
    list_->setMinimumHeight(FlowListView::headerHeight + 2 * (list_->rowHeight() + FlowListView::rowSpacing));
    detailScroll_->setMinimumWidth(beside ? detailMinimum : 0);
    if (beside) {
        const int detail = std::clamp(width * 2 / 5, detailMinimum, std::max(detailMinimum, idealDetailWidth));
        split_->setSizes({width - split_->handleWidth() - detail, detail});
    } else {
        const int list = std::max(height * 2 / 5, FlowListView::headerHeight + 3 * list_->rowHeight());
        split_->setSizes({list, height - split_->handleWidth() - list});
    }
}

QWidget* TrafficInspectorView::detailPane() const { return detailPane_; }

void TrafficInspectorView::toggleCapture()
{
    commitPort();
    if (store_.phase() == Phase::running)
        store_.stop();
    else
        store_.start();
}

void TrafficInspectorView::commitPort()
{
    bool ok = false;
    const qlonglong value = port_->text().toLongLong(&ok);
    if (ok)
        store_.setPort(value);
    else
        port_->setText(QString::number(store_.port()));
}

void TrafficInspectorView::openTools()
{
    if (tools_) {
        tools_->raise();
        return;
    }
    tools_ = new InspectorToolsView(store_, toolsTab_, this);
    tools_->setAttribute(Qt::WA_DeleteOnClose);
    connect(tools_, &InspectorToolsView::tabChanged, this, [this](InspectorToolsView::Tab tab) { toolsTab_ = tab; });
    if (showsToolsAsWindow)
        tools_->show();
    else
        tools_->open();
}

void TrafficInspectorView::openToolsForReadiness()
{
    toolsTab_ = isReady(store_.readiness()) ? InspectorToolsView::Tab::sslProxying
                                            : InspectorToolsView::Tab::certificate;
    if (tools_) tools_->setTab(toolsTab_);
    openTools();
}

void TrafficInspectorView::dismissMessages()
{
    store_.setErrorMessage(std::nullopt);
    store_.setRecoveryMessage(std::nullopt);
    // The Certificate tab goes on saying it.
    dismissedCertificateDamage_ = store_.certificateDamage();
    refreshBanner();
}

void TrafficInspectorView::refreshHeader()
{
    const Phase phase = store_.phase();
    const bool running = phase == Phase::running;
    const bool stopped = phase == Phase::stopped;
    const bool busy = phase == Phase::starting || phase == Phase::stopping;
    capture_->setText(running ? QStringLiteral("Stop") : QString::fromUtf8(startTitle));
    capture_->setSymbol(running ? "stop.fill" : "record.circle");
    capture_->setEnabled(!busy);
    captureShortcut_->setEnabled(!busy);
    capture_->updateGeometry();
    capture_->setToolTip(store_.mode() == CaptureMode::automatic ? P::captureHelpAutomatic : P::captureHelpManual);
    mode_->setSelection(QString::fromStdString(std::string(title(store_.mode()))));
    mode_->setEnabled(stopped);
    if (!port_->hasFocus()) port_->setText(QString::number(store_.port()));
    port_->setEnabled(stopped);
    allowLAN_->setVisible(store_.mode() == CaptureMode::manual);
    allowLAN_->setEnabled(stopped);
    {
        const QSignalBlocker block(allowLAN_);
        allowLAN_->setChecked(store_.allowLAN());
    }
    spinner_->setVisible(busy);
    badge_->setVisible(running);
}

void TrafficInspectorView::refreshReadiness()
{
    const auto label = P::readinessLabel(store_.readiness(), store_.rules());
    readiness_->setSymbol(QString::fromStdString(label.symbol));
    readiness_->setText(QString::fromStdString(label.title));
    readiness_->setToolTip(QString::fromStdString(label.help));
    readiness_->setLevel(label.warning ? std::optional(StatusLevel::elevated) : std::nullopt);
    readiness_->updateGeometry();
}

void TrafficInspectorView::refreshBanner()
{
    const auto& damage = store_.certificateDamage();
    const auto message = P::bannerMessage(store_.errorMessage(), store_.recoveryMessage(),
                                          damage != dismissedCertificateDamage_ ? damage : std::nullopt);
    banner_->setVisible(message.has_value());
    bannerText_->setText(QString::fromStdString(message.value_or("")));
}

void TrafficInspectorView::refreshDetail()
{
    const auto selection = store_.selection();
    const auto flow = selection ? store_.flows().flow(*selection) : std::nullopt;
    if (flow) {
        if (!detail_) {
            detail_ = new FlowDetailView(store_, *flow, detailPane_);
            detailPane_->addWidget(detail_);
            // The detail may need more width than the empty state did.
            arrangeSplit(split_->orientation() == Qt::Horizontal &&
                         detailScroll_->width() < detailPane_->minimumSizeHint().width());
        } else {
            detail_->setFlow(*flow);
        }
        detailPane_->setCurrentWidget(detail_);
        return;
    }
    // The empty state; a detail shown after it starts afresh.
    if (detail_) {
        detailPane_->removeWidget(detail_);
        retire(detail_);
        detail_ = nullptr;
    }
    const auto empty = P::emptyDetail(store_.flows().count() > 0, store_.phase() == Phase::running, store_.mode(),
                                      store_.port());
    emptyTitle_->setText(QString::fromStdString(empty.title));
    emptyHint_->setVisible(empty.hint.has_value());
    emptyHint_->setText(QString::fromStdString(empty.hint.value_or("")));
    detailPane_->setCurrentWidget(empty_);
}

}  // namespace zentrol
