#include "Zentrol/TrafficViews/BreakpointEditor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QVBoxLayout>

#include "Zentrol/TrafficEngine/TrafficInspectorStore.h"
#include "Zentrol/TrafficViews/FlowRowLayout.h"
#include "Zentrol/TrafficViews/SymbolButton.h"
#include "Zentrol/TrafficViews/TrafficTheme.h"
#include "halvora/HalvoraButton.h"

namespace zentrol {

namespace {

using Role = TrafficTheme::Role;

// Paints the rounded surface and border behind an editor.
class EditorFrame : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint) return false;
        auto* viewport = static_cast<QWidget*>(watched);
        QWidget* editor = viewport->parentWidget();
        QPainter p(viewport);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal width = TrafficTheme::increasedContrast(editor) ? 1 : 0.5;
        const QRectF frame = QRectF(viewport->rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
        QPainterPath path;
        path.addRoundedRect(frame, 6, 6);
        p.fillPath(path, TrafficTheme::color(Role::surface, editor));
        p.setPen(QPen(TrafficTheme::color(Role::stroke, editor), width));
        p.drawPath(path);
        return false;
    }
};

}  // namespace

void answerReturn(QWidget* owner, QAbstractButton* button, Qt::ShortcutContext context)
{
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter),
                                     QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(keys, owner);
        shortcut->setContext(context);
        QObject::connect(shortcut, &QShortcut::activated, button, &QAbstractButton::click);
    }
}

QPlainTextEdit* makeTextEditor(HalvoraType::Style style, QWidget* parent)
{
    auto* editor = new QPlainTextEdit(parent);
    editor->setFont(TrafficTheme::font(style));
    editor->setFrameShape(QFrame::NoFrame);
    editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    editor->document()->setDocumentMargin(6);
    editor->viewport()->setAutoFillBackground(false);
    editor->viewport()->installEventFilter(new EditorFrame(editor));
    editor->setTabChangesFocus(true);
    return editor;
}

BreakpointEditor::BreakpointEditor(TrafficInspectorStore& store, const ProxyFlow& flow, BreakpointPhase phase,
                                   QWidget* parent)
    : QWidget(parent), store_(store), flowID_(flow.id), model_(flow, phase)
{
    model_.loadTexts();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    auto* titleRow = new QWidget(this);
    auto* title = new FlowRowLayout(titleRow);
    title->setContentsMargins(0, 0, 0, 0);
    title->setSpacing(6, 4);
    title->addWidget(new SymbolView("pause.circle.fill", 13, [](const QWidget* w) {
        return TrafficTheme::level(StatusLevel::elevated, w);
    }));
    HalvoraTypeSpec spec;
    spec.size = 12;
    spec.weight = HalvoraFontWeight::medium;
    spec.lineHeight = 16;
    auto* heading = new QLabel(QString::fromStdString(model_.title()));
    heading->setFont(spec.font(1));
    title->addWidget(heading);
    auto* abort = new HalvoraButton(QStringLiteral("Abort"), HalvoraButton::Kind::destructive);
    resume_ = new HalvoraButton(QStringLiteral("Continue"), HalvoraButton::Kind::prominent);
    connect(abort, &QAbstractButton::clicked, this, &BreakpointEditor::abortFlow);
    connect(resume_, &QAbstractButton::clicked, this, &BreakpointEditor::continueFlow);
    // Return continues only from within this editor: a field elsewhere in
    // the window (the flow filter, the port) keeps its own Return, so typing
    // there never releases a held flow. The text editors keep Return for new
    // lines, and Ctrl+Return continues from them.
    answerReturn(this, resume_, Qt::WidgetWithChildrenShortcut);
    title->addTrailingWidget(abort);
    title->addTrailingWidget(resume_);
    column->addWidget(titleRow);

    column->addWidget(TrafficTheme::label(QString::fromStdString(model_.headLabel()), HalvoraType::Style::sectionLabel,
                                          Role::textSecondary));
    head_ = makeTextEditor(HalvoraType::Style::monoSmall, this);
    head_->setMinimumHeight(120);
    head_->setPlainText(QString::fromStdString(model_.headText));
    column->addWidget(head_, 1);
    column->addWidget(TrafficTheme::label(model_.bodyReadOnly() ? QStringLiteral("Body (binary, sent as recorded)")
                                                                : QStringLiteral("Body"),
                                          HalvoraType::Style::sectionLabel, Role::textSecondary));
    body_ = makeTextEditor(HalvoraType::Style::monoSmall, this);
    body_->setMinimumHeight(120);
    body_->setPlainText(QString::fromStdString(model_.bodyText));
    body_->setReadOnly(model_.bodyReadOnly());
    body_->document()->setModified(false);
    column->addWidget(body_, 1);
    error_ = TrafficTheme::label({}, HalvoraType::Style::footnote, Role::text);
    TrafficTheme::setLevel(error_, StatusLevel::critical);
    error_->setWordWrap(true);
    error_->hide();
    column->addWidget(error_);
}

void BreakpointEditor::syncModel()
{
    model_.headText = head_->toPlainText().toStdString();
    // Only a body the user typed in is read back: the editor's own line
    // breaks would otherwise count as an edit of a CR LF body.
    if (!model_.bodyReadOnly() && body_->document()->isModified())
        model_.bodyText = body_->toPlainText().toStdString();
}

void BreakpointEditor::continueFlow()
{
    syncModel();
    auto resolution = model_.continueResolution();
    if (!resolution) {
        error_->setText(QString::fromStdString(resolution.error()));
        TrafficTheme::setLevel(error_, StatusLevel::critical);
        error_->show();
        return;
    }
    error_->hide();
    store_.resume(flowID_, std::move(*resolution));
}

void BreakpointEditor::abortFlow() { store_.resume(flowID_, BreakpointEditorModel::abortResolution()); }

}  // namespace zentrol
