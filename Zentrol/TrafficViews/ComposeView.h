#pragma once

#include <QDialog>

#include <string>

class QLabel;
class QPlainTextEdit;

namespace zentrol {

class HalvoraButton;
class TrafficInspectorStore;

// A sheet in which a request is written as text and sent through the
// running proxy; a text that doesn't parse keeps the sheet open with why.
class ComposeView : public QDialog {
    Q_OBJECT
public:
    ComposeView(TrafficInspectorStore& store, const std::string& initial, QWidget* parent = nullptr);

    void send();
    QPlainTextEdit* editor() const { return editor_; }
    QLabel* errorLabel() const { return error_; }
    HalvoraButton* sendButton() const { return send_; }

private:
    TrafficInspectorStore& store_;
    QPlainTextEdit* editor_ = nullptr;
    QLabel* error_ = nullptr;
    HalvoraButton* send_ = nullptr;
};

}  // namespace zentrol
