#include "Zentrol/Settings/SettingsWindow.h"

#include <QPainter>
#include <QVBoxLayout>

#include "halvora/HalvoraEmptyState.h"
#include "halvora/HalvoraThemeColor.h"

namespace zentrol {

namespace {

void paintBackground(QWidget* window)
{
    QPainter p(window);
    p.fillRect(window->rect(), HalvoraThemeColor::resolve(HalvoraThemeColor::Token::background, window));
}

}  // namespace

SettingsWindow::SettingsWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setWindowTitle(QStringLiteral("Settings"));
    resize(640, 460);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 32, 32, 32);
    column->addWidget(new HalvoraEmptyState(QStringLiteral("gearshape"), QStringLiteral("Settings"),
                                            QStringLiteral("Zentrol’s settings will appear here.")),
                      1);
}

void SettingsWindow::paintEvent(QPaintEvent*) { paintBackground(this); }

}  // namespace zentrol
