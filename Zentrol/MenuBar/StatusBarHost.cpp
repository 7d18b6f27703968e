#include "Zentrol/MenuBar/StatusBarHost.h"

#include <QApplication>
#include <QIcon>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QSystemTrayIcon>

#include <algorithm>
#include <cmath>

namespace zentrol {

namespace {

QPixmap squareIcon(const MenuBarImage& image, const QColor& tint)
{
    const QImage drawn = image.tinted(tint);
    const qreal dpr = drawn.devicePixelRatio();
    const double side = std::max(image.size.width(), image.size.height());
    const int pixels = static_cast<int>(std::ceil(side * dpr));
    QPixmap pixmap(pixels, pixels);
    pixmap.fill(Qt::transparent);
    pixmap.setDevicePixelRatio(dpr);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.drawImage(QPointF((side - image.size.width()) / 2, (side - image.size.height()) / 2), drawn);
    return pixmap;
}

class TrayStatusItem final : public StatusItem {
public:
    TrayStatusItem(const std::string& name, const StatusBarHost& host) : host_(host)
    {
        icon_.setObjectName(QString::fromStdString(name));
        QObject::connect(&icon_, &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason reason) {
            if ((reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) && onClick) onClick();
        });
        // An icon before the first image, so the tray has something to place.
        QPixmap blank(22, 22);
        blank.fill(Qt::transparent);
        icon_.setIcon(QIcon(blank));
        icon_.show();
    }
    void setVisible(bool visible) override { icon_.setVisible(visible); }
    bool isVisible() const override { return icon_.isVisible(); }
    void setImage(const MenuBarImage& image) override
    {
        icon_.setIcon(QIcon(squareIcon(image, host_.templateTint())));
    }
    void setToolTip(const QString& text) override { icon_.setToolTip(text); }
    QRect geometry() const override { return icon_.geometry(); }

private:
    const StatusBarHost& host_;
    QSystemTrayIcon icon_;
};

}  // namespace

std::unique_ptr<StatusItem> TrayStatusBarHost::createItem(const std::string& autosaveName)
{
    return std::make_unique<TrayStatusItem>(autosaveName, *this);
}

bool TrayStatusBarHost::isAvailable() const { return QSystemTrayIcon::isSystemTrayAvailable(); }

QColor TrayStatusBarHost::templateTint() const { return QApplication::palette().color(QPalette::WindowText); }

}  // namespace zentrol
