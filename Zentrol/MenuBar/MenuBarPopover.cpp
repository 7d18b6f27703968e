#include "Zentrol/MenuBar/MenuBarPopover.h"

#include <QAbstractScrollArea>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

#include "Zentrol/MenuBar/MenuBarPanels.h"
#include "halvora/HalvoraThemeColor.h"

namespace zentrol {

namespace {
constexpr int gap = 4;  // between the item and the popover
}

MenuBarPopover::MenuBarPopover(QWidget* parent) : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("zentrol-menubar-popover"));
    setWindowTitle(QStringLiteral("Zentrol menu bar"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void MenuBarPopover::setContent(QWidget* content)
{
    if (content_) content_->deleteLater();
    content_ = content;
    if (content) layout()->addWidget(content);
}

QPoint MenuBarPopover::placement(const QRect& anchor, const QSize& size, const QRect& available)
{
    // Under an item in the top half of the screen, over one in the bottom half.
    const bool below = anchor.center().y() < available.center().y();
    int y = below ? anchor.bottom() + 1 + gap : anchor.top() - gap - size.height();
    int x = anchor.center().x() - size.width() / 2;
    x = std::clamp(x, available.left(), std::max(available.left(), available.right() + 1 - size.width()));
    y = std::clamp(y, available.top(), std::max(available.top(), available.bottom() + 1 - size.height()));
    return {x, y};
}

int MenuBarPopover::room(const QRect& anchor, const QRect& available)
{
    const bool below = anchor.center().y() < available.center().y();
    const int from = below ? std::max(anchor.bottom() + 1 + gap, available.top()) : available.top();
    const int to = below ? available.bottom() + 1 : std::min(anchor.top() - gap, available.bottom() + 1);
    return std::max(to - from, 0);
}

void MenuBarPopover::showAt(const QRect& given)
{
    const QRect anchor = given.isEmpty() ? QRect(QCursor::pos(), QSize(1, 1)) : given;
    QScreen* screen = QGuiApplication::screenAt(anchor.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1600, 1000);
    // No taller than the screen leaves beside the item: the content scrolls
    // over its footer instead.
    if (content_) {
        const QMargins margins = layout()->contentsMargins();
        content_->setMaximumHeight(std::max(room(anchor, available) - margins.top() - margins.bottom(), 1));
        // How short the content may be depends on that: its scrolled
        // bodies are asked again now, not at their next change of content.
        for (QAbstractScrollArea* body : content_->findChildren<QAbstractScrollArea*>()) body->updateGeometry();
        if (QLayout* inner = content_->layout()) inner->activate();
    }
    layout()->activate();
    adjustSize();
    anchor_ = anchor;
    available_ = available;
    move(placement(anchor, sizeHint().expandedTo(size()), available));
    show();
    raise();
    activateWindow();
    if (content_) content_->setFocus();
}

void MenuBarPopover::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Content that grows while open keeps the popover beside its item: one
    // over the item grows upwards.
    if (isVisible() && !available_.isEmpty()) move(placement(anchor_, size(), available_));
}

void MenuBarPopover::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    emit closed();
}

void MenuBarPopover::paintEvent(QPaintEvent*)
{
    // Square corners: a popup has no compositor to blend rounded ones with.
    QPainter p(this);
    using Token = HalvoraThemeColor::Token;
    p.fillRect(rect(), HalvoraThemeColor::resolve(Token::background, this));
    p.setPen(QPen(HalvoraThemeColor::resolve(Token::separator, this), 1));
    p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

void MenuBarPopover::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (auto* footer = findChild<MenuBarFooter*>(); footer && footer->isVisible()) {
            footer->triggerPrimary();
            return;
        }
    }
    if (event->key() == Qt::Key_Escape) {
        if (auto* dashboard = findChild<DashboardPanel*>(); dashboard && dashboard->detail()) {
            dashboard->showGrid();
            return;
        }
        hide();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace zentrol
