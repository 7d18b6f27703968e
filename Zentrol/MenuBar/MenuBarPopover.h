#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>

namespace zentrol {

// The one popover of the menu bar: a frameless popup that closes on a click
// outside it, placed under (or over) its status item, or at the pointer
// when the tray does not say where the item is.
class MenuBarPopover final : public QWidget {
    Q_OBJECT
public:
    explicit MenuBarPopover(QWidget* parent = nullptr);

    // Replaces the content (the old one is deleted); none empties it.
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }
    // Shows the popover beside `anchor` (global), or at the pointer when it is empty.
    void showAt(const QRect& anchor);
    // Where the popover goes for an anchor on a screen's available area.
    static QPoint placement(const QRect& anchor, const QSize& size, const QRect& available);
    // How tall the popover may be there, between the item and the far edge.
    static int room(const QRect& anchor, const QRect& available);

signals:
    void closed();

protected:
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPointer<QWidget> content_;
    QRect anchor_, available_;  // where it was last shown
};

}  // namespace zentrol
