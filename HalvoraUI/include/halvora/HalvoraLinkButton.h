#pragma once

#include <QAbstractButton>
#include <QUrl>

namespace zentrol {

// A text link that opens a web page in the desktop's browser: the accent
// colour (or a tint the caller picks), underlined while the pointer is over
// it, reachable with Tab.
class HalvoraLinkButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Tint { accent, secondary };

    HalvoraLinkButton(const QString& title, const QUrl& url, const QFont& font, Tint tint = Tint::accent,
                      QWidget* parent = nullptr);

    const QUrl& url() const { return url_; }
    QColor textColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QUrl url_;
    Tint tint_;
    bool hovered_ = false;
};

}  // namespace zentrol
