#pragma once

#include <QWidget>

#include "Zentrol/TrafficViews/BreakpointEditorModel.h"
#include "halvora/HalvoraType.h"

class QAbstractButton;
class QLabel;
class QPlainTextEdit;

namespace zentrol {

class HalvoraButton;
class TrafficInspectorStore;

// Edits a flow held at a breakpoint: the start line and headers, the body,
// then Continue (sends the edit on) or Abort.
class BreakpointEditor : public QWidget {
    Q_OBJECT
public:
    BreakpointEditor(TrafficInspectorStore& store, const ProxyFlow& flow, BreakpointPhase phase,
                     QWidget* parent = nullptr);

    int64_t flowID() const { return flowID_; }
    void continueFlow();
    void abortFlow();

    QPlainTextEdit* headEditor() const { return head_; }
    QPlainTextEdit* bodyEditor() const { return body_; }
    QLabel* errorLabel() const { return error_; }
    HalvoraButton* continueButton() const { return resume_; }
    const BreakpointEditorModel& model() const { return model_; }

private:
    void syncModel();

    TrafficInspectorStore& store_;
    int64_t flowID_;
    BreakpointEditorModel model_;
    HalvoraButton* resume_ = nullptr;
    QPlainTextEdit* head_ = nullptr;
    QPlainTextEdit* body_ = nullptr;
    QLabel* error_ = nullptr;
};

// Return and Enter (plain or with Ctrl) press `button` while `owner` is
// shown in `context`. A text editor with the focus keeps plain Return for
// its new lines.
void answerReturn(QWidget* owner, QAbstractButton* button, Qt::ShortcutContext context);

// A multi-line editor on the theme's surface with a hairline border.
QPlainTextEdit* makeTextEditor(HalvoraType::Style style, QWidget* parent = nullptr);

}  // namespace zentrol
