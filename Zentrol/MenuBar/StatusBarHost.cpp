#include "Zentrol/MenuBar/StatusBarHost.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

#include <algorithm>
#include <cmath>

#include "halvora/HalvoraContrast.h"
#include "halvora/HalvoraEnvironment.h"
#include "zentrol/desktop/DesktopAppearance.h"
#include "zentrol/desktop/SystemTrayColors.h"

namespace zentrol {

namespace {

QPixmap squareIcon(const MenuBarImage& image, const StatusBarHost& host)
{
    // A template takes the panel's text colour; a level's image its colour as it reads there.
    const QImage drawn = image.isTemplate ? image.tinted(host.templateTint())
                         : image.levelColor ? image.recoloured(host.levelTint(*image.levelColor))
                                            : image.image;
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
        icon_.setIcon(QIcon(squareIcon(image, host_)));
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

TrayStatusBarHost::Panel TrayStatusBarHost::panel()
{
    // Black or white text: the most a panel of either kind allows.
    const Panel light{QColor(0, 0, 0), QColor(0xC8, 0xC8, 0xC8)};
    const Panel dark{QColor(255, 255, 255), QColor(0x50, 0x50, 0x50)};
    if (const auto tray = SystemTrayColors::shared().colors()) {
        const bool lightText = tray->foreground.lightnessF() > 0.5;
        return {tray->foreground, (lightText ? dark : light).background};
    }
    return HalvoraEnvironment::desktop().prefersDark ? dark : light;
}

QColor TrayStatusBarHost::templateTint() const { return panel().text; }

QColor TrayStatusBarHost::levelTint(const QColor& color) const
{
    // An item's reading is small text, shrunk into the tray's square: its
    // strokes show their full colour only at their middle.
    return HalvoraContrast::readable(color, panel().background, HalvoraContrast::text * HalvoraContrast::thinMargin);
}

}  // namespace zentrol
