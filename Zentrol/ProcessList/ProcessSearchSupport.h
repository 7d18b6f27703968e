#pragma once

#include <QObject>
#include <QPointer>

#include <string>
#include <vector>

class QCompleter;
class QLineEdit;
class QStandardItemModel;

namespace zentrol {

class ProcessMonitor;

// What accompanies the process search field: the filter words offered as
// suggestions when the typing leaves the field empty or ending with a space,
// or on the Down key (shown as the word, its hint beside it), and the gathering of the facts the typed words
// need, kept going only for them and only while the field exists.
class ProcessSearchSupport : public QObject {
    Q_OBJECT
public:
    ProcessSearchSupport(QLineEdit& field, ProcessMonitor& monitor, QObject* parent = nullptr);
    ~ProcessSearchSupport() override;

    // The suggestions for a text: all of them, or none while a word is being typed.
    static std::vector<std::pair<std::string, std::string>> suggestions(const std::string& text);
    // Chooses a suggestion's word for the field.
    void choose(const std::string& token);
    QCompleter& completer() const { return *completer_; }

    // Offers the suggestions for the field's text, or hides them.
    void offer();
    bool isOffering() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void textChanged(const QString& text);

    QPointer<QLineEdit> field_;
    ProcessMonitor& monitor_;
    QCompleter* completer_;
    QStandardItemModel* model_;
};

}  // namespace zentrol
