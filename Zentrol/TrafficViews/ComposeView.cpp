#include "Zentrol/TrafficViews/ComposeView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "Zentrol/TrafficEngine/TrafficInspectorStore.h"
#include "Zentrol/TrafficViews/BreakpointEditor.h"
#include "Zentrol/TrafficViews/FlowPresentation.h"
#include "Zentrol/TrafficViews/TrafficTheme.h"
#include "core/traffic/ComposeRequest.h"
#include "halvora/HalvoraButton.h"

namespace zentrol {

using Role = TrafficTheme::Role;

ComposeView::ComposeView(TrafficInspectorStore& store, const std::string& initial, QWidget* parent)
    : QDialog(parent), store_(store)
{
    setWindowTitle(QStringLiteral("Compose request"));
    setMinimumSize(560, 420);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(8);
    column->addWidget(TrafficTheme::label(QStringLiteral("Compose request"), HalvoraType::Style::headline, Role::text));
    column->addWidget(TrafficTheme::label(
        QStringLiteral("First line: METHOD URL. Then headers, a blank line, and the body."),
        HalvoraType::Style::footnote, Role::textTertiary));
    editor_ = makeTextEditor(HalvoraType::Style::mono, this);
    editor_->setPlainText(QString::fromStdString(initial));
    column->addWidget(editor_, 1);
    error_ = TrafficTheme::label({}, HalvoraType::Style::footnote, Role::text);
    error_->setWordWrap(true);
    error_->hide();
    column->addWidget(error_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new HalvoraButton(QStringLiteral("Cancel"), HalvoraButton::Kind::quiet);
    auto* sendButton = new HalvoraButton(QStringLiteral("Send"), HalvoraButton::Kind::prominent);
    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(sendButton, &QAbstractButton::clicked, this, &ComposeView::send);
    buttons->addWidget(cancel);
    buttons->addWidget(sendButton);
    // Send is the sheet's default action and Escape its cancel (the dialog's own).
    answerReturn(this, sendButton, Qt::WindowShortcut);
    send_ = sendButton;
    column->addLayout(buttons);
    TrafficTheme::follow(this);
}

void ComposeView::send()
{
    auto parsed = ComposeRequest::parse(editor_->toPlainText().toStdString());
    if (!parsed) {
        error_->setText(QString::fromStdString(FlowPresentation::composeFailureText(parsed.error())));
        TrafficTheme::setLevel(error_, StatusLevel::critical);
        error_->show();
        return;
    }
    store_.repeatRequest(parsed->target, parsed->request, parsed->body);
    accept();
}

}  // namespace zentrol
