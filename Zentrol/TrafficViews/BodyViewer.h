#pragma once

#include <QWidget>

#include <memory>
#include <string>

#include "Zentrol/TrafficViews/BodyViewerModel.h"

class QLabel;
class QPlainTextEdit;
class QStackedLayout;

namespace zentrol {

class HalvoraButton;
class JSONTreeView;
class KeyValueList;
class SoftSegmented;

// One message body: a header bar (mode picker, size, Copy) above the body as
// a JSON tree, text, hex dump, image or form fields. The body is prepared
// once per identity (flow and side); redraws and updates of the same bytes
// reuse it.
class BodyViewer : public QWidget {
    Q_OBJECT
public:
    explicit BodyViewer(QWidget* parent = nullptr);

    // `identity` is the flow's id, "-" and the side: a new identity starts
    // with a fresh model (no picked mode, nothing expanded).
    void setBody(const std::string& identity, const SharedBytes& bytes, const HTTPHeaders& headers);

    BodyViewerModel& model() { return *model_; }
    const std::string& identity() const { return identity_; }
    // What the text and hex modes show now.
    QString displayedText() const;
    QLabel* sizeLabel() const { return sizeLabel_; }
    SoftSegmented* picker() const { return picker_; }
    HalvoraButton* copyButton() const { return copy_; }
    // The fields of a form body while the form mode shows.
    KeyValueList* formList() const { return form_; }
    void pick(BodyViewerModel::Mode mode);

private:
    void refresh();

    std::unique_ptr<BodyViewerModel> model_;
    std::string identity_;
    QWidget* bar_ = nullptr;
    SoftSegmented* picker_ = nullptr;
    QLabel* sizeLabel_ = nullptr;
    HalvoraButton* copy_ = nullptr;
    QStackedLayout* stack_ = nullptr;
    QLabel* message_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
    JSONTreeView* tree_ = nullptr;
    QWidget* imagePage_ = nullptr;
    QLabel* image_ = nullptr;
    KeyValueList* form_ = nullptr;
    QWidget* formPage_ = nullptr;
};

}  // namespace zentrol
