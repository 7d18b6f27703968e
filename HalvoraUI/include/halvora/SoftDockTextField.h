#pragma once

#include <QLineEdit>

#include <functional>

namespace zentrol {

// The dock's plain one-line field: no frame, the placeholder in the
// tertiary colour, and Return runs `onSubmit` without clearing the text.
class SoftDockTextField : public QLineEdit {
    Q_OBJECT
public:
    SoftDockTextField(const QString& placeholder, std::function<void()> onSubmit, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void followEnvironment();

    std::function<void()> onSubmit_;
};

}  // namespace zentrol
