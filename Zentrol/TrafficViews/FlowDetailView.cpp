#include "Zentrol/TrafficViews/FlowDetailView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "Zentrol/Common/Hairline.h"
#include "Zentrol/TrafficEngine/TrafficInspectorStore.h"
#include "Zentrol/TrafficViews/BodyViewer.h"
#include "Zentrol/TrafficViews/BreakpointEditor.h"
#include "Zentrol/TrafficViews/ComposeView.h"
#include "Zentrol/TrafficViews/FlowPresentation.h"
#include "Zentrol/TrafficViews/FlowRowLayout.h"
#include "Zentrol/TrafficViews/KeyValueList.h"
#include "Zentrol/TrafficViews/RepeatQuestion.h"
#include "Zentrol/TrafficViews/SymbolButton.h"
#include "Zentrol/TrafficViews/TimingView.h"
#include "Zentrol/TrafficViews/TrafficTheme.h"
#include "core/traffic/ComposeRequest.h"
#include "core/traffic/CookieParser.h"
#include "core/traffic/CurlExporter.h"
#include "core/traffic/QueryParams.h"
#include "halvora/HalvoraButton.h"
#include "halvora/SoftSegmented.h"

namespace zentrol {

namespace {

using Role = TrafficTheme::Role;
namespace P = FlowPresentation;

const QStringList sideTitles{"Request", "Response"};
const QStringList paneTitles{"Headers", "Query", "Cookies", "Body", "Timing"};

// A tag's name on an accent capsule.
class Chip : public QWidget {
public:
    Chip(const QString& text, QWidget* parent) : QWidget(parent), text_(text)
    {
        setFont(TrafficTheme::font(HalvoraType::Style::footnote));
    }
    QSize sizeHint() const override
    {
        const QFontMetrics m(font());
        return {m.horizontalAdvance(text_) + 10, m.height() + 2};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = TrafficTheme::color(Role::accent, this);
        fill.setAlphaF(0.12f);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        p.fillPath(path, fill);
        p.setPen(TrafficTheme::color(Role::textSecondary, this));
        p.drawText(rect(), Qt::AlignCenter, text_);
    }

private:
    QString text_;
};

QFont methodFont()
{
    HalvoraTypeSpec spec;
    spec.size = 12;
    spec.weight = HalvoraFontWeight::semibold;
    spec.design = HalvoraFontDesign::monospaced;
    spec.lineHeight = 17;
    return spec.font(1);
}

QFont statusFont()
{
    HalvoraTypeSpec spec;
    spec.size = 12;
    spec.weight = HalvoraFontWeight::medium;
    spec.lineHeight = 16;
    return spec.font(1);
}

const HTTPHeaders& headersOf(const ProxyFlow& flow, FlowDetailView::Side side)
{
    static const HTTPHeaders none;
    if (side == FlowDetailView::Side::request) return flow.request->headers;
    return flow.response ? flow.response->headers : none;
}

}  // namespace

FlowDetailView::FlowDetailView(TrafficInspectorStore& store, const ProxyFlow& flow, QWidget* parent)
    : QWidget(parent), store_(store), flow_(flow)
{
    setAutoFillBackground(true);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);

    auto* header = new QWidget(this);
    auto* rows = new QVBoxLayout(header);
    rows->setContentsMargins(12, 12, 12, 12);
    rows->setSpacing(4);
    // The actions go under the method and status when the pane is narrow.
    titleRow_ = new QWidget(header);
    auto* title = new FlowRowLayout(titleRow_);
    title->setContentsMargins(0, 0, 0, 0);
    title->setSpacing(8, 4);
    method_ = new QLabel;
    method_->setFont(methodFont());
    status_ = new QLabel;
    status_->setFont(statusFont());
    pin_ = new SymbolButton("pin", {});
    pin_->setToolTip(QStringLiteral("Pin"));
    curl_ = new HalvoraButton(QStringLiteral("cURL"));
    curl_->setToolTip(QStringLiteral("Copy as cURL"));
    repeat_ = new HalvoraButton(QStringLiteral("Repeat"));
    repeat_->setToolTip(QStringLiteral("Send again through the proxy"));
    compose_ = new HalvoraButton(QStringLiteral("Edit & Send…"));
    export_ = new SymbolButton("square.and.arrow.up", {});
    export_->setToolTip(QStringLiteral("Export as HAR"));
    title->addWidget(method_);
    title->addWidget(status_);
    for (QWidget* w : std::initializer_list<QWidget*>{pin_, curl_, repeat_, compose_, export_})
        title->addTrailingWidget(w);
    rows->addWidget(titleRow_);
    connect(pin_, &QAbstractButton::clicked, this, [this] { store_.togglePinned(flow_.id); });
    connect(curl_, &QAbstractButton::clicked, this, [this] {
        copyToPasteboard(CurlExporter::command(flow_));
    });
    connect(repeat_, &QAbstractButton::clicked, this, [this] { RepeatQuestion::repeat(store_, flow_, this); });
    connect(compose_, &QAbstractButton::clicked, this, &FlowDetailView::openCompose);
    connect(export_, &QAbstractButton::clicked, this, [this] { store_.exportHAR(std::vector<ProxyFlow>{flow_}); });

    address_ = TrafficTheme::label({}, HalvoraType::Style::monoSmall, Role::text);
    address_->setWordWrap(true);
    address_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    address_->setTextFormat(Qt::PlainText);
    address_->setMaximumHeight(QFontMetrics(address_->font()).lineSpacing() * 3 + 2);
    rows->addWidget(address_);
    mapped_ = TrafficTheme::label({}, HalvoraType::Style::footnote, Role::accent);
    rows->addWidget(mapped_);
    facts_ = new QWidget;
    factsLayout_ = new FlowRowLayout(facts_);
    factsLayout_->setContentsMargins(0, 0, 0, 0);
    factsLayout_->setSpacing(10, 2);
    rows->addWidget(facts_);
    hint_ = TrafficTheme::label({}, HalvoraType::Style::subheadline, Role::textTertiary);
    hint_->setWordWrap(true);
    rows->addWidget(hint_);
    column_->addWidget(header);

    // The pane picker goes under the side picker when both don't fit.
    switchBar_ = new QWidget(this);
    auto* bar = new FlowRowLayout(switchBar_);
    bar->setContentsMargins(12, 6, 12, 6);
    bar->setSpacing(8, 6);
    sidePicker_ = new SoftSegmented(sideTitles[static_cast<int>(side_)], sideTitles);
    panePicker_ = new SoftSegmented(paneTitles[static_cast<int>(pane_)], paneTitles);
    connect(sidePicker_, &SoftSegmented::selectionWritten, this,
            [this](const QString& v) { setSide(static_cast<Side>(sideTitles.indexOf(v))); });
    connect(panePicker_, &SoftSegmented::selectionWritten, this,
            [this](const QString& v) { setPane(static_cast<Pane>(paneTitles.indexOf(v))); });
    bar->addWidget(sidePicker_);
    bar->addWidget(panePicker_);
    column_->addWidget(switchBar_);
    rule_ = new Hairline(this);  // under the switch bar
    column_->addWidget(rule_);
    panes_ = new QWidget(this);
    stack_ = new QStackedLayout(panes_);
    pairsPage_ = new QWidget;
    auto* pairsColumn = new QVBoxLayout(pairsPage_);
    pairsColumn->setContentsMargins(0, 0, 0, 0);
    pairs_ = new KeyValueList({}, {}, pairsPage_);
    pairsColumn->addWidget(pairs_);
    body_ = new BodyViewer(nullptr);
    timing_ = new TimingView(flow_.timings, nullptr);
    auto* timingPage = new QWidget;
    auto* timingColumn = new QVBoxLayout(timingPage);
    timingColumn->setContentsMargins(0, 0, 0, 0);
    timingColumn->addWidget(timing_);
    timingColumn->addStretch(1);
    stack_->addWidget(pairsPage_);
    stack_->addWidget(body_);
    stack_->addWidget(timingPage);
    column_->addWidget(panes_, 1);

    connect(&store_, &TrafficInspectorStore::phaseChanged, this, &FlowDetailView::refreshHeader);
    connect(&store_, &TrafficInspectorStore::pausedChanged, this, &FlowDetailView::refresh);
    TrafficTheme::follow(this);
    refresh();
}

void FlowDetailView::setFlow(const ProxyFlow& flow)
{
    if (flow == flow_) return;
    const bool other = flow.id != flow_.id;
    flow_ = flow;
    if (other && editor_) {
        retire(editor_);
        editor_ = nullptr;
    }
    refresh();
}

void FlowDetailView::setSide(Side side)
{
    side_ = side;
    sidePicker_->setSelection(sideTitles[static_cast<int>(side)]);
    refreshPane();
}

void FlowDetailView::setPane(Pane pane)
{
    pane_ = pane;
    panePicker_->setSelection(paneTitles[static_cast<int>(pane)]);
    refreshPane();
}

void FlowDetailView::openCompose()
{
    auto* sheet = new ComposeView(store_, ComposeRequest::rawText(flow_), this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
}

FlowDetailView::Pairs FlowDetailView::pairsFor(const ProxyFlow& flow, Side side, Pane pane)
{
    const HTTPHeaders& headers = headersOf(flow, side);
    switch (pane) {
    case Pane::headers: {
        Pairs out{{}, "No headers"};
        for (const auto& field : headers) out.pairs.push_back({field.name, field.value});
        return out;
    }
    case Pane::query: {
        const auto query = flow.target.query();
        return {QueryParams::parse(query ? std::optional<std::string_view>(*query) : std::nullopt),
                "No query parameters"};
    }
    case Pane::cookies: {
        if (side == Side::request) return {CookieParser::requestCookies(headers), "No cookies"};
        Pairs out{{}, "No Set-Cookie headers"};
        for (const auto& cookie : CookieParser::responseCookies(headers)) out.pairs.push_back(P::setCookieRow(cookie));
        return out;
    }
    case Pane::body:
    case Pane::timing: break;
    }
    return {};
}

void FlowDetailView::refresh()
{
    refreshHeader();
    const auto paused = store_.paused().find(flow_.id);
    const bool held = paused != store_.paused().end();
    if (held && !editor_) {
        editor_ = new BreakpointEditor(store_, flow_, paused->second, this);
        column_->addWidget(editor_, 1);
        TrafficTheme::applyPalette(editor_);
    } else if (!held && editor_) {
        retire(editor_);
        editor_ = nullptr;
    }
    switchBar_->setVisible(!held);
    rule_->setVisible(!held);
    panes_->setVisible(!held);
    if (!held) refreshPane();
}

void FlowDetailView::refreshHeader()
{
    const bool connect = isMethod(flow_.request->method, "CONNECT");
    method_->setText(QString::fromStdString(flow_.request->method).toUpper());
    const auto status = P::statusLine(flow_);
    status_->setText(QString::fromStdString(status.value_or("")));
    status_->setVisible(status.has_value());
    pin_->setSymbol(flow_.isPinned ? "pin.fill" : "pin");
    pin_->setRole(flow_.isPinned ? Role::accent : Role::textSecondary);
    const bool running = store_.phase() == TrafficInspectorStore::Phase::running;
    for (QWidget* w : std::initializer_list<QWidget*>{curl_, repeat_, compose_, export_}) w->setVisible(!connect);
    repeat_->setEnabled(running);
    compose_->setEnabled(running);
    address_->setText(QString::fromStdString(flow_.displayURL()));
    mapped_->setVisible(flow_.originalURL.has_value());
    if (flow_.originalURL) mapped_->setText(QString::fromStdString("Mapped from " + *flow_.originalURL));

    while (QLayoutItem* item = factsLayout_->takeAt(0)) {
        if (item->widget()) retire(item->widget());
        delete item;
    }
    factsLayout_->addWidget(TrafficTheme::label(QString::fromStdString(flow_.state.title()),
                                                HalvoraType::Style::footnote, Role::textSecondary));
    if (const auto client = P::clientText(flow_))
        factsLayout_->addWidget(
            TrafficTheme::label(QString::fromStdString(*client), HalvoraType::Style::footnote, Role::textSecondary));
    for (const auto& tag : P::tagChips(flow_.tags)) factsLayout_->addWidget(new Chip(QString::fromStdString(tag), facts_));
    std::vector<std::string> warnings;
    if (flow_.bodiesTruncated) warnings.emplace_back(P::truncatedText);
    if (const auto cut = P::cutText(flow_)) warnings.push_back(*cut);
    for (const auto& text : warnings) {
        auto* warning = TrafficTheme::label(QString::fromStdString(text), HalvoraType::Style::footnote, Role::text);
        TrafficTheme::setLevel(warning, StatusLevel::elevated);
        factsLayout_->addWidget(warning);
    }
    const auto hint = P::tunnelHint(flow_);
    hint_->setVisible(hint.has_value());
    if (hint) hint_->setText(QString::fromStdString(*hint));
    TrafficTheme::applyPalette(facts_);
    update();
}

void FlowDetailView::refreshPane()
{
    switch (pane_) {
    case Pane::body: {
        const bool request = side_ == Side::request;
        body_->setBody(std::to_string(flow_.id) + "-" + (request ? "Request" : "Response"),
                       request ? flow_.requestBody : flow_.responseBody, headersOf(flow_, side_));
        stack_->setCurrentWidget(body_);
        break;
    }
    case Pane::timing:
        timing_->setTimings(flow_.timings);
        stack_->setCurrentIndex(2);
        break;
    default: {
        auto pairs = pairsFor(flow_, side_, pane_);
        auto* fresh = new KeyValueList(std::move(pairs.pairs), std::move(pairs.empty), pairsPage_);
        delete pairsPage_->layout()->replaceWidget(pairs_, fresh);
        retire(pairs_);
        pairs_ = fresh;
        stack_->setCurrentWidget(pairsPage_);
        TrafficTheme::applyPalette(pairs_);
        break;
    }
    }
}

}  // namespace zentrol
