#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;

namespace zentrol {

class SymbolButton;
class TrafficInspectorStore;

// The row over the flow list: the store's filter field by field, the count
// of flows shown, Clear (pinned flows stay) and HAR export.
class FlowFilterBar : public QWidget {
    Q_OBJECT
public:
    explicit FlowFilterBar(TrafficInspectorStore& store, QWidget* parent = nullptr);

    QLineEdit* searchField() const { return search_; }
    QComboBox* appMenu() const { return app_; }
    QComboBox* domainMenu() const { return domain_; }
    QComboBox* methodMenu() const { return method_; }
    QComboBox* statusMenu() const { return status_; }
    QComboBox* typeMenu() const { return type_; }
    QLabel* countLabel() const { return count_; }
    SymbolButton* clearButton() const { return clear_; }
    void exportShown();
    void exportAll();

private:
    void reload();

    TrafficInspectorStore& store_;
    QLineEdit* search_ = nullptr;
    QComboBox* app_ = nullptr;
    QComboBox* domain_ = nullptr;
    QComboBox* method_ = nullptr;
    QComboBox* status_ = nullptr;
    QComboBox* type_ = nullptr;
    SymbolButton* pinned_ = nullptr;
    QLabel* count_ = nullptr;
    SymbolButton* clear_ = nullptr;
    SymbolButton* export_ = nullptr;
    bool loading_ = false;
};

}  // namespace zentrol
