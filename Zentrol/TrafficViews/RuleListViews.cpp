#include "Zentrol/TrafficViews/RuleListViews.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include "Zentrol/TrafficEngine/TrafficInspectorStore.h"
#include "Zentrol/TrafficViews/RuleEdits.h"
#include "Zentrol/TrafficViews/SymbolButton.h"
#include "Zentrol/TrafficViews/TrafficTheme.h"
#include "halvora/HalvoraButton.h"
#include "halvora/HalvoraToggle.h"
#include "halvora/SoftSegmented.h"

namespace zentrol {

namespace {

using Role = TrafficTheme::Role;

QLabel* explanation(const QString& text, QWidget* parent)
{
    auto* label = TrafficTheme::label(text, HalvoraType::Style::callout, Role::textSecondary, parent);
    label->setWordWrap(true);
    return label;
}

QLineEdit* field(const QString& placeholder, int width, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setPlaceholderText(placeholder);
    edit->setFont(TrafficTheme::font(HalvoraType::Style::subheadline));
    if (width > 0) edit->setFixedWidth(width);
    return edit;
}

SymbolButton* deleteButton(QWidget* parent)
{
    auto* button = new SymbolButton("minus.circle", {}, parent);
    button->setLevel(StatusLevel::critical);
    button->setToolTip(QStringLiteral("Delete"));
    return button;
}

QLabel* mono(const std::string& text, Role role = Role::text)
{
    auto* label = TrafficTheme::label(QString::fromStdString(text), HalvoraType::Style::mono, role);
    label->setTextFormat(Qt::PlainText);
    return label;
}

HalvoraToggle* rowToggle(bool on)
{
    auto* toggle = new HalvoraToggle(QString());
    toggle->setCheckable(true);
    toggle->setChecked(on);
    return toggle;
}

QHBoxLayout* addRow(QVBoxLayout* rows)
{
    auto* holder = new QWidget;
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(8, 4, 8, 4);
    rows->addWidget(holder);
    return row;
}

// A rule row's switch and delete button edit one list of the store's rules.
template <typename List>
void wireRuleRow(QObject* context, TrafficInspectorStore& store, QAbstractButton* toggle, QAbstractButton* remove,
                 UUID id, List ProxyRuleSet::*list)
{
    QObject::connect(toggle, &QAbstractButton::toggled, context, [&store, id, list](bool on) {
        ProxyRuleSet rules = store.rules();
        RuleEdits::setEnabled(rules.*list, id, on);
        store.setRules(rules);
    });
    QObject::connect(remove, &QAbstractButton::clicked, context, [&store, id, list] {
        ProxyRuleSet rules = store.rules();
        RuleEdits::remove(rules.*list, id);
        store.setRules(rules);
    });
}

}  // namespace

// MARK: Rows

RuleRows::RuleRows(Build build, QWidget* parent) : QWidget(parent), build_(std::move(build))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(1, 1, 1, 1);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    rows_ = new QVBoxLayout(content);
    rows_->setContentsMargins(0, 4, 0, 4);
    rows_->setSpacing(0);
    scroll->setWidget(content);
    outer->addWidget(scroll);
    rebuild();
}

int RuleRows::rowCount() const { return std::max(0, rows_->count() - 1); }

void RuleRows::rebuild()
{
    while (QLayoutItem* item = rows_->takeAt(0)) {
        if (item->widget()) retire(item->widget());
        delete item;
    }
    build_(rows_);
    rows_->addStretch(1);
    TrafficTheme::applyPalette(this);
}

void RuleRows::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    p.fillPath(path, TrafficTheme::color(Role::surface, this));
    p.setPen(QPen(TrafficTheme::color(Role::stroke, this), 1));
    p.drawPath(path);
}

// MARK: SSL Proxying

SSLProxyingListView::SSLProxyingListView(TrafficInspectorStore& store, QWidget* parent)
    : QWidget(parent), store_(store)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(explanation(QStringLiteral("Only these domains are decrypted. Everything else stays end-to-end "
                                                 "encrypted and is tunnelled untouched. Use “*.example.com” for "
                                                 "subdomains."),
                                  this));
    warning_ = new QWidget(this);
    auto* warningRow = new QHBoxLayout(warning_);
    warningRow->setContentsMargins(0, 0, 0, 0);
    warningRow->addWidget(new SymbolView("exclamationmark.lock", 12, [](const QWidget* w) {
        return TrafficTheme::level(StatusLevel::elevated, w);
    }, warning_));
    warningText_ = TrafficTheme::label({}, HalvoraType::Style::callout, Role::text, warning_);
    TrafficTheme::setLevel(warningText_, StatusLevel::elevated);
    warningText_->setWordWrap(true);
    warningRow->addWidget(warningText_, 1);
    column->addWidget(warning_);
    auto* input = new QHBoxLayout;
    host_ = field(QStringLiteral("api.example.com or *.example.com"), 0, this);
    add_ = new HalvoraButton(QStringLiteral("Add"));
    input->addWidget(host_, 1);
    input->addWidget(add_);
    column->addLayout(input);
    connect(host_, &QLineEdit::textChanged, this, [this] { add_->setEnabled(RuleEdits::canAddHost(host_->text().toStdString())); });
    connect(host_, &QLineEdit::returnPressed, this, &SSLProxyingListView::add);
    connect(add_, &QAbstractButton::clicked, this, &SSLProxyingListView::add);
    add_->setEnabled(false);
    rows_ = new RuleRows([this](QVBoxLayout* rows) {
        for (const auto& entry : store_.rules().sslProxying) {
            QHBoxLayout* row = addRow(rows);
            auto* toggle = rowToggle(entry.enabled);
            row->addWidget(toggle);
            row->addWidget(mono(entry.host.pattern));
            row->addStretch(1);
            auto* remove = deleteButton(nullptr);
            row->addWidget(remove);
            const UUID id = entry.id;
            connect(toggle, &QAbstractButton::toggled, this,
                    [this, id](bool on) { store_.setRules(RuleEdits::setSSLEnabled(store_.rules(), id, on)); });
            connect(remove, &QAbstractButton::clicked, this,
                    [this, id] { store_.setRules(RuleEdits::removeSSL(store_.rules(), id)); });
        }
    }, this);
    column->addWidget(rows_, 1);
    auto* note = TrafficTheme::label(QStringLiteral("Apps that pin certificates (many Apple services, banking apps) "
                                                    "will refuse decrypted connections; leave them off this list."),
                                     HalvoraType::Style::footnote, Role::textTertiary, this);
    note->setWordWrap(true);
    column->addWidget(note);
    connect(&store_, &TrafficInspectorStore::rulesChanged, rows_, &RuleRows::rebuild);
    connect(&store_, &TrafficInspectorStore::readinessChanged, this, &SSLProxyingListView::refresh);
    refresh();
}

void SSLProxyingListView::refresh()
{
    warning_->setVisible(!isReady(store_.readiness()));
    warningText_->setText(QString::fromStdString(std::string(message(store_.readiness()))));
}

void SSLProxyingListView::add()
{
    const std::string typed = host_->text().toStdString();
    if (!RuleEdits::canAddHost(typed)) return;
    store_.setRules(RuleEdits::addSSLHost(store_.rules(), typed, UUID::random()));
    host_->clear();
}

// MARK: Map Local

MapLocalListView::MapLocalListView(TrafficInspectorStore& store, QWidget* parent) : QWidget(parent), store_(store)
{
    chooseFile = [this]() -> std::optional<std::string> {
        const QString path = QFileDialog::getOpenFileName(this);
        if (path.isEmpty()) return std::nullopt;
        return path.toStdString();
    };
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    enabled_ = new HalvoraToggle(QStringLiteral("Map Local enabled"), this);
    enabled_->setCheckable(true);
    column->addWidget(enabled_);
    column->addWidget(explanation(QStringLiteral("Serve a file from this Mac instead of the server’s response. "
                                                 "Patterns: https://api.example.com/v1/*. HTTPS needs the domain on "
                                                 "the SSL Proxying list."),
                                  this));
    auto* input = new QHBoxLayout;
    pattern_ = field(QStringLiteral("URL pattern"), 0, this);
    status_ = field(QStringLiteral("Status"), 56, this);
    status_->setValidator(new QIntValidator(status_));
    status_->setText(QStringLiteral("200"));
    add_ = new HalvoraButton(QStringLiteral("Choose File & Add…"));
    add_->setEnabled(false);
    input->addWidget(pattern_, 1);
    input->addWidget(status_);
    input->addWidget(add_);
    column->addLayout(input);
    connect(pattern_, &QLineEdit::textChanged, this,
            [this] { add_->setEnabled(!RuleEdits::trimmed(pattern_->text().toStdString()).empty()); });
    connect(add_, &QAbstractButton::clicked, this, [this] {
        if (const auto path = chooseFile()) addFile(*path);
    });
    connect(enabled_, &QAbstractButton::toggled, this, [this](bool on) {
        ProxyRuleSet rules = store_.rules();
        rules.mapLocalEnabled = on;
        store_.setRules(rules);
    });
    rows_ = new RuleRows([this](QVBoxLayout* rows) {
        for (const auto& rule : store_.rules().mapLocal) {
            QHBoxLayout* row = addRow(rows);
            auto* toggle = rowToggle(rule.enabled);
            row->addWidget(toggle);
            auto* texts = new QVBoxLayout;
            texts->addWidget(mono(rule.url.pattern));
            auto* target = TrafficTheme::label(
                QString::fromStdString("→ " + rule.filePath + " (" + std::to_string(rule.status) + ")"),
                HalvoraType::Style::footnote, Role::textSecondary);
            target->setTextFormat(Qt::PlainText);
            texts->addWidget(target);
            row->addLayout(texts);
            row->addStretch(1);
            auto* remove = deleteButton(nullptr);
            row->addWidget(remove);
            const UUID id = rule.id;
            wireRuleRow(this, store_, toggle, remove, id, &ProxyRuleSet::mapLocal);
        }
    }, this);
    column->addWidget(rows_, 1);
    const auto sync = [this] {
        const QSignalBlocker block(enabled_);
        enabled_->setChecked(store_.rules().mapLocalEnabled);
    };
    sync();
    connect(&store_, &TrafficInspectorStore::rulesChanged, this, sync);
    connect(&store_, &TrafficInspectorStore::rulesChanged, rows_, &RuleRows::rebuild);
}

void MapLocalListView::addFile(const std::string& path)
{
    if (RuleEdits::trimmed(pattern_->text().toStdString()).empty()) return;
    const int64_t status = status_->text().toLongLong();
    store_.setRules(RuleEdits::addMapLocal(store_.rules(), pattern_->text().toStdString(), path, status, UUID::random()));
    pattern_->clear();
}

// MARK: Map Remote

MapRemoteListView::MapRemoteListView(TrafficInspectorStore& store, QWidget* parent) : QWidget(parent), store_(store)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    enabled_ = new HalvoraToggle(QStringLiteral("Map Remote enabled"), this);
    enabled_->setCheckable(true);
    column->addWidget(enabled_);
    column->addWidget(explanation(QStringLiteral("Send matching requests to another server (e.g. production → "
                                                 "localhost:3000). Leave a field empty to keep the original."),
                                  this));
    auto* input = new QHBoxLayout;
    from_ = field(QStringLiteral("From pattern"), 0, this);
    scheme_ = field(QStringLiteral("http/https"), 70, this);
    host_ = field(QStringLiteral("Host"), 140, this);
    port_ = field(QStringLiteral("Port"), 56, this);
    path_ = field(QStringLiteral("Path"), 100, this);
    add_ = new HalvoraButton(QStringLiteral("Add"));
    add_->setEnabled(false);
    input->addWidget(from_, 1);
    for (QWidget* w : std::initializer_list<QWidget*>{scheme_, host_, port_, path_, add_}) input->addWidget(w);
    column->addLayout(input);
    for (QLineEdit* edit : {from_, scheme_, host_, port_, path_})
        connect(edit, &QLineEdit::textChanged, this, [this] {
            add_->setEnabled(RuleEdits::canAddMapRemote(from_->text().toStdString(), scheme_->text().toStdString(),
                                                        host_->text().toStdString(), port_->text().toStdString(),
                                                        path_->text().toStdString()));
        });
    connect(add_, &QAbstractButton::clicked, this, &MapRemoteListView::add);
    connect(enabled_, &QAbstractButton::toggled, this, [this](bool on) {
        ProxyRuleSet rules = store_.rules();
        rules.mapRemoteEnabled = on;
        store_.setRules(rules);
    });
    rows_ = new RuleRows([this](QVBoxLayout* rows) {
        for (const auto& rule : store_.rules().mapRemote) {
            QHBoxLayout* row = addRow(rows);
            auto* toggle = rowToggle(rule.enabled);
            row->addWidget(toggle);
            row->addWidget(mono(rule.from.pattern));
            row->addWidget(new SymbolView("arrow.right", 11, [](const QWidget* w) {
                return TrafficTheme::color(Role::textSecondary, w);
            }));
            row->addWidget(mono(RuleEdits::mapRemoteSummary(rule), Role::textSecondary));
            row->addStretch(1);
            auto* remove = deleteButton(nullptr);
            row->addWidget(remove);
            const UUID id = rule.id;
            wireRuleRow(this, store_, toggle, remove, id, &ProxyRuleSet::mapRemote);
        }
    }, this);
    column->addWidget(rows_, 1);
    const auto sync = [this] {
        const QSignalBlocker block(enabled_);
        enabled_->setChecked(store_.rules().mapRemoteEnabled);
    };
    sync();
    connect(&store_, &TrafficInspectorStore::rulesChanged, this, sync);
    connect(&store_, &TrafficInspectorStore::rulesChanged, rows_, &RuleRows::rebuild);
}

void MapRemoteListView::add()
{
    const auto text = [](QLineEdit* e) { return e->text().toStdString(); };
    if (!RuleEdits::canAddMapRemote(text(from_), text(scheme_), text(host_), text(port_), text(path_))) return;
    store_.setRules(RuleEdits::addMapRemote(store_.rules(), text(from_), text(scheme_), text(host_), text(port_),
                                            text(path_), UUID::random()));
    for (QLineEdit* edit : {from_, scheme_, host_, port_, path_}) edit->clear();
}

// MARK: Breakpoints

BreakpointListView::BreakpointListView(TrafficInspectorStore& store, QWidget* parent) : QWidget(parent), store_(store)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    enabled_ = new HalvoraToggle(QStringLiteral("Breakpoints enabled"), this);
    enabled_->setCheckable(true);
    column->addWidget(enabled_);
    column->addWidget(explanation(QStringLiteral("Pause matching requests and/or responses, edit them in the detail "
                                                 "pane, then Continue or Abort."),
                                  this));
    auto* input = new QHBoxLayout;
    pattern_ = field(QStringLiteral("URL pattern"), 0, this);
    method_ = field(QStringLiteral("Method (any)"), 100, this);
    request_ = new QCheckBox(QStringLiteral("Request"), this);
    request_->setChecked(true);
    response_ = new QCheckBox(QStringLiteral("Response"), this);
    add_ = new HalvoraButton(QStringLiteral("Add"));
    add_->setEnabled(false);
    input->addWidget(pattern_, 1);
    for (QWidget* w : std::initializer_list<QWidget*>{method_, request_, response_, add_}) input->addWidget(w);
    column->addLayout(input);
    const auto check = [this] {
        add_->setEnabled(RuleEdits::canAddBreakpoint(pattern_->text().toStdString(), request_->isChecked(),
                                                     response_->isChecked()));
    };
    connect(pattern_, &QLineEdit::textChanged, this, check);
    connect(request_, &QCheckBox::toggled, this, check);
    connect(response_, &QCheckBox::toggled, this, check);
    connect(add_, &QAbstractButton::clicked, this, &BreakpointListView::add);
    connect(enabled_, &QAbstractButton::toggled, this, [this](bool on) {
        ProxyRuleSet rules = store_.rules();
        rules.breakpointsEnabled = on;
        store_.setRules(rules);
    });
    rows_ = new RuleRows([this](QVBoxLayout* rows) {
        for (const auto& rule : store_.rules().breakpoints) {
            QHBoxLayout* row = addRow(rows);
            auto* toggle = rowToggle(rule.enabled);
            row->addWidget(toggle);
            row->addWidget(mono(RuleEdits::breakpointRowText(rule)));
            row->addWidget(TrafficTheme::label(QString::fromStdString(RuleEdits::breakpointPhases(rule)),
                                               HalvoraType::Style::footnote, Role::textSecondary));
            row->addStretch(1);
            auto* remove = deleteButton(nullptr);
            row->addWidget(remove);
            const UUID id = rule.id;
            wireRuleRow(this, store_, toggle, remove, id, &ProxyRuleSet::breakpoints);
        }
    }, this);
    column->addWidget(rows_, 1);
    const auto sync = [this] {
        const QSignalBlocker block(enabled_);
        enabled_->setChecked(store_.rules().breakpointsEnabled);
    };
    sync();
    connect(&store_, &TrafficInspectorStore::rulesChanged, this, sync);
    connect(&store_, &TrafficInspectorStore::rulesChanged, rows_, &RuleRows::rebuild);
}

void BreakpointListView::add()
{
    if (!RuleEdits::canAddBreakpoint(pattern_->text().toStdString(), request_->isChecked(), response_->isChecked()))
        return;
    store_.setRules(RuleEdits::addBreakpointRule(store_.rules(), pattern_->text().toStdString(),
                                                 method_->text().toStdString(), request_->isChecked(),
                                                 response_->isChecked(), UUID::random()));
    pattern_->clear();
    method_->clear();
}

// MARK: Access list

AccessListView::AccessListView(TrafficInspectorStore& store, QWidget* parent) : QWidget(parent), store_(store)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    QStringList modes;
    for (AccessListMode m : EnumCases<AccessListMode>::all) modes << QString::fromStdString(std::string(title(m)));
    mode_ = new SoftSegmented(QString::fromStdString(std::string(title(store_.rules().accessMode))), modes, {}, this);
    connect(mode_, &SoftSegmented::selectionWritten, this, [this](const QString& value) {
        for (AccessListMode m : EnumCases<AccessListMode>::all)
            if (QString::fromStdString(std::string(title(m))) == value) {
                ProxyRuleSet rules = store_.rules();
                rules.accessMode = m;
                store_.setRules(rules);
            }
    });
    column->addWidget(mode_, 0, Qt::AlignLeft);
    explanation_ = explanation({}, this);
    column->addWidget(explanation_);
    auto* input = new QHBoxLayout;
    pattern_ = field(QStringLiteral("*.ads.example.com or https://example.com/track/*"), 0, this);
    add_ = new HalvoraButton(QStringLiteral("Add"));
    input->addWidget(pattern_, 1);
    input->addWidget(add_);
    column->addLayout(input);
    connect(pattern_, &QLineEdit::textChanged, this, &AccessListView::refresh);
    connect(add_, &QAbstractButton::clicked, this, &AccessListView::add);
    rows_ = new RuleRows([this](QVBoxLayout* rows) {
        const auto& list = RuleEdits::shownAccessList(store_.rules());
        for (size_t i = 0; i < list.size(); ++i) {
            QHBoxLayout* row = addRow(rows);
            row->addWidget(mono(list[i].pattern));
            row->addStretch(1);
            auto* remove = deleteButton(nullptr);
            row->addWidget(remove);
            connect(remove, &QAbstractButton::clicked, this,
                    [this, i] { store_.setRules(RuleEdits::removeAccess(store_.rules(), i)); });
        }
    }, this);
    column->addWidget(rows_, 1);
    connect(&store_, &TrafficInspectorStore::rulesChanged, this, &AccessListView::refresh);
    connect(&store_, &TrafficInspectorStore::rulesChanged, rows_, &RuleRows::rebuild);
    refresh();
}

void AccessListView::refresh()
{
    const ProxyRuleSet& rules = store_.rules();
    mode_->setSelection(QString::fromStdString(std::string(title(rules.accessMode))));
    explanation_->setText(rules.accessMode == AccessListMode::allowList
                              ? QStringLiteral("Only matching requests go through; everything else gets 403 from "
                                               "Zentrol.")
                              : QStringLiteral("Matching requests get 403 from Zentrol. For HTTPS that isn’t "
                                               "decrypted only whole-host rules apply."));
    add_->setEnabled(RuleEdits::canAddAccess(rules, pattern_->text().toStdString()));
}

void AccessListView::add()
{
    if (!RuleEdits::canAddAccess(store_.rules(), pattern_->text().toStdString())) return;
    store_.setRules(RuleEdits::addAccess(store_.rules(), pattern_->text().toStdString()));
    pattern_->clear();
}

}  // namespace zentrol
