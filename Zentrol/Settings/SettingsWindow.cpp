#include "Zentrol/Settings/SettingsWindow.h"

#include <QPainter>
#include <QVBoxLayout>

#include "Zentrol/Settings/OnboardingParts.h"
#include "halvora/HalvoraEmptyState.h"
#include "halvora/HalvoraLabel.h"
#include "halvora/HalvoraThemeColor.h"
#include "halvora/HalvoraType.h"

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

AboutWindow::AboutWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setWindowTitle(QStringLiteral("About Zentrol"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(40, 32, 40, 32);
    column->setSpacing(8);
    column->addWidget(onboardingHeader(QStringLiteral("Zentrol"), QStringLiteral("System monitor"), true));
    auto* version = new HalvoraLabel(QStringLiteral("Version %1").arg(QStringLiteral(ZENTROL_VERSION)),
                                     HalvoraType::font(HalvoraType::Style::footnote), HalvoraLabel::Tone::tertiary);
    version->setAlignment(Qt::AlignHCenter);
    column->addWidget(version, 0, Qt::AlignHCenter);
    column->setSizeConstraint(QLayout::SetFixedSize);
}

void AboutWindow::paintEvent(QPaintEvent*) { paintBackground(this); }

}  // namespace zentrol
