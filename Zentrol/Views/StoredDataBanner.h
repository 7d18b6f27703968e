#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace zentrol {

// A card washed in the warning colour that says which stored data Zentrol
// could not read: one sentence a line, each naming the file, where it was
// kept and what is used instead. Hidden while it has nothing to say; the
// Dismiss button shows only when there is a dismiss action.
class StoredDataBanner : public QWidget {
    Q_OBJECT
public:
    explicit StoredDataBanner(QWidget* parent = nullptr);

    void setSentences(const QStringList& sentences);
    QStringList sentences() const { return sentences_; }
    void setDismiss(std::function<void()> dismiss);
    QPushButton* dismissButton() const { return dismiss_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList sentences_;
    QLabel* text_ = nullptr;
    QPushButton* dismiss_ = nullptr;
    std::function<void()> onDismiss_;
};

}  // namespace zentrol
