#pragma once

#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace zentrol {

class HalvoraButton;
class HalvoraToggle;
class SoftSegmented;
class TrafficInspectorStore;

// The rule tabs of the tools sheet. Each copies the store's rule set,
// changes the copy and assigns it back; what is being typed lives only in
// the tab and is gone when the sheet shows another tab.

// A bordered list of rows, rebuilt from the store's rules when they change.
class RuleRows : public QWidget {
    Q_OBJECT
public:
    using Build = std::function<void(QVBoxLayout* rows)>;
    RuleRows(Build build, QWidget* parent = nullptr);
    void rebuild();
    int rowCount() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Build build_;
    QVBoxLayout* rows_ = nullptr;
};

class SSLProxyingListView : public QWidget {
    Q_OBJECT
public:
    explicit SSLProxyingListView(TrafficInspectorStore& store, QWidget* parent = nullptr);
    void add();
    QLineEdit* hostField() const { return host_; }
    HalvoraButton* addButton() const { return add_; }
    QWidget* warning() const { return warning_; }

private:
    void refresh();
    TrafficInspectorStore& store_;
    QLineEdit* host_ = nullptr;
    HalvoraButton* add_ = nullptr;
    QWidget* warning_ = nullptr;
    QLabel* warningText_ = nullptr;
    RuleRows* rows_ = nullptr;
};

class MapLocalListView : public QWidget {
    Q_OBJECT
public:
    explicit MapLocalListView(TrafficInspectorStore& store, QWidget* parent = nullptr);
    // Adds the typed rule for `path` (the chosen file).
    void addFile(const std::string& path);
    QLineEdit* patternField() const { return pattern_; }
    QLineEdit* statusField() const { return status_; }
    // Chooses the file in a panel; tests replace it.
    std::function<std::optional<std::string>()> chooseFile;

private:
    TrafficInspectorStore& store_;
    HalvoraToggle* enabled_ = nullptr;
    QLineEdit* pattern_ = nullptr;
    QLineEdit* status_ = nullptr;
    HalvoraButton* add_ = nullptr;
    RuleRows* rows_ = nullptr;
};

class MapRemoteListView : public QWidget {
    Q_OBJECT
public:
    explicit MapRemoteListView(TrafficInspectorStore& store, QWidget* parent = nullptr);
    void add();
    QLineEdit* fromField() const { return from_; }
    QLineEdit* schemeField() const { return scheme_; }
    QLineEdit* hostField() const { return host_; }
    QLineEdit* portField() const { return port_; }
    QLineEdit* pathField() const { return path_; }
    HalvoraButton* addButton() const { return add_; }

private:
    TrafficInspectorStore& store_;
    HalvoraToggle* enabled_ = nullptr;
    QLineEdit* from_ = nullptr;
    QLineEdit* scheme_ = nullptr;
    QLineEdit* host_ = nullptr;
    QLineEdit* port_ = nullptr;
    QLineEdit* path_ = nullptr;
    HalvoraButton* add_ = nullptr;
    RuleRows* rows_ = nullptr;
};

class BreakpointListView : public QWidget {
    Q_OBJECT
public:
    explicit BreakpointListView(TrafficInspectorStore& store, QWidget* parent = nullptr);
    void add();
    QLineEdit* patternField() const { return pattern_; }
    QLineEdit* methodField() const { return method_; }
    QCheckBox* requestBox() const { return request_; }
    QCheckBox* responseBox() const { return response_; }
    HalvoraButton* addButton() const { return add_; }

private:
    TrafficInspectorStore& store_;
    HalvoraToggle* enabled_ = nullptr;
    QLineEdit* pattern_ = nullptr;
    QLineEdit* method_ = nullptr;
    QCheckBox* request_ = nullptr;
    QCheckBox* response_ = nullptr;
    HalvoraButton* add_ = nullptr;
    RuleRows* rows_ = nullptr;
};

class AccessListView : public QWidget {
    Q_OBJECT
public:
    explicit AccessListView(TrafficInspectorStore& store, QWidget* parent = nullptr);
    void add();
    QLineEdit* patternField() const { return pattern_; }
    HalvoraButton* addButton() const { return add_; }
    SoftSegmented* modePicker() const { return mode_; }

private:
    void refresh();
    TrafficInspectorStore& store_;
    SoftSegmented* mode_ = nullptr;
    QLabel* explanation_ = nullptr;
    QLineEdit* pattern_ = nullptr;
    HalvoraButton* add_ = nullptr;
    RuleRows* rows_ = nullptr;
};

}  // namespace zentrol
