#include "Zentrol/ProcessList/FloatingPalette.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

#include "Zentrol/Live/AppWindows.h"
#include "Zentrol/Live/ProcessMonitor.h"
#include "zentrol/desktop/WindowCompositing.h"

namespace zentrol {

FloatingPalette::NavigationState FloatingPalette::NavigationState::of(const ZentrolNavigation& navigation)
{
    return {navigation.section(), navigation.focusedTile(), navigation.selection(), navigation.portQuery()};
}

FloatingPalette& FloatingPalette::shared()
{
    static FloatingPalette* palette = new FloatingPalette;
    return *palette;
}

FloatingPalette::~FloatingPalette()
{
    if (panel_) delete panel_.data();
}

void FloatingPalette::setModels(ProcessMonitor* monitor, ZentrolNavigation* navigation, AppWindows* windows)
{
    monitor_ = monitor;
    navigation_ = navigation;
    windows_ = windows;
}

void FloatingPalette::toggle()
{
    if (panel_ && panel_->isVisible()) {
        close(false);
    } else {
        show({});
    }
}

QRect FloatingPalette::placement(const QSize& fitting, const QRect& available)
{
    const int width = std::max(fitting.width(), panelWidth);
    const int height = std::max(fitting.height(), panelMinimumHeight);
    const int x = available.center().x() + 1 - width / 2;
    const int y = available.top() + static_cast<int>(0.22 * available.height());
    return {x, y, width, height};
}

void FloatingPalette::show(const std::string& query)
{
    if (!monitor_ || !navigation_ || !factory_) return;
    if (panel_ && panel_->isVisible()) close(false);

    panelNav_ = std::make_unique<ZentrolNavigation>();
    panelNav_->setSection(navigation_->section());
    panelNav_->setFocusedTile(navigation_->focusedTile());
    panelNav_->setSelection(navigation_->selection(), navigation_->selectionStart());
    panelNav_->setPortQuery(navigation_->portQuery());
    panelNav_->setShowPalette(true);
    initial_ = NavigationState::of(*panelNav_);

    auto* panel = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    panel->setObjectName(QStringLiteral("zentrol-palette-panel"));
    panel->setAccessibleName(QStringLiteral("Zentrol Command Palette"));
    auto* layout = new QVBoxLayout(panel);
    // Without a compositor the clear margins would show black: the card then
    // fills the panel, whose shape follows the card's corners.
    const bool seeThrough = desktopBlendsWindows();
    panel->setAttribute(Qt::WA_TranslucentBackground, seeThrough);
    if (seeThrough) layout->setContentsMargins(24, 24, 24, 36);
    else layout->setContentsMargins(0, 0, 0, 0);
    // The panel follows the palette's height (fitToContent), not the
    // layout: a top-level's layout only ever grows it, and the palette,
    // stretched to a taller panel, would spread its query row and results
    // over the card. Held at the top, it keeps its own height whatever the panel's.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    QWidget* content = factory_(query, *panelNav_, panel);
    layout->addWidget(content, 0, Qt::AlignTop);
    panel->installEventFilter(this);
    content->installEventFilter(this);
    panel_ = panel;
    content_ = content;
    // The palette's dismissal clears showPalette: that ends it with hand-off.
    connect(panelNav_.get(), &ZentrolNavigation::showPaletteChanged, this, [this] {
        if (panelNav_ && !panelNav_->showPalette()) close(true);
    });

    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QSize fitting = panel->sizeHint();
    if (screen) {
        panel->setGeometry(placement(fitting, screen->availableGeometry()));
    } else {
        panel->resize(std::max(fitting.width(), panelWidth), std::max(fitting.height(), panelMinimumHeight));
    }
    monitor_->setSurface(surfaceName, true);
    panel->show();
    panel->raise();
    panel->activateWindow();
}

void FloatingPalette::close(bool handOff)
{
    if (!panel_) return;
    std::unique_ptr<ZentrolNavigation> nav = std::move(panelNav_);
    const std::optional<NavigationState> initial = initial_;
    initial_.reset();
    QWidget* panel = panel_;
    panel_ = nullptr;
    panel->removeEventFilter(this);
    panel->hide();
    panel->deleteLater();
    if (nav) nav->disconnect(this);
    if (monitor_) monitor_->setSurface(surfaceName, false);
    if (!handOff || !nav || !initial || !navigation_) {
        if (nav) nav.release()->deleteLater();
        return;
    }
    const NavigationState current = NavigationState::of(*nav);
    nav.release()->deleteLater();
    if (current == *initial) return;
    navigation_->setSection(current.section);
    navigation_->setFocusedTile(current.focusedTile);
    navigation_->setPortQuery(current.portQuery);
    if (current.selection && current.selection != initial->selection) {
        navigation_->setSection(ZentrolSection::processes);
        navigation_->setSelection(current.selection);
        navigation_->setShowInspector(true);
    }
    if (windows_) windows_->openWindow(AppWindows::mainID);
}

bool FloatingPalette::panelIsSeeThrough() const
{
    return panel_ && panel_->testAttribute(Qt::WA_TranslucentBackground);
}

void FloatingPalette::fitToContent()
{
    if (!panel_ || !content_ || !panel_->layout()) return;
    const QSize fitting = content_->sizeHint().grownBy(panel_->layout()->contentsMargins());
    const QSize size(std::max(fitting.width(), panelWidth), std::max(fitting.height(), panelMinimumHeight));
    if (panel_->size() != size) panel_->resize(size);
}

bool FloatingPalette::eventFilter(QObject* watched, QEvent* event)
{
    if (panel_ && ((watched == panel_ && event->type() == QEvent::LayoutRequest) ||
                   (watched == content_ && event->type() == QEvent::Resize)))
        fitToContent();
    if (watched == content_ && panel_ && !panelIsSeeThrough() &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
        QPainterPath card;
        card.addRoundedRect(QRectF(content_->geometry()), contentCornerRadius, contentCornerRadius);
        panel_->setMask(QRegion(card.toFillPolygon().toPolygon()));
    }
    if (watched == panel_ && event->type() == QEvent::WindowDeactivate) {
        // A dialog the palette opened keeps it open.
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != panel_.data()) return false;
        close(false);
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace zentrol
