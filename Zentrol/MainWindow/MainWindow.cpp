#include "Zentrol/MainWindow/MainWindow.h"

#include <QEvent>
#include <QMenuBar>
#include <QPainter>
#include <QVBoxLayout>

#include "Zentrol/App/ProcessMonitor.h"
#include "Zentrol/App/ZentrolNavigation.h"
#include "core/system/ZentrolFormat.h"
#include "halvora/HalvoraCard.h"
#include "halvora/HalvoraLabel.h"
#include "halvora/HalvoraPill.h"
#include "halvora/HalvoraSectionHeader.h"
#include "halvora/HalvoraThemeColor.h"
#include "halvora/HalvoraType.h"

namespace zentrol {

MainWindow::MainWindow(ProcessMonitor& monitor, ZentrolNavigation& navigation, QWidget* parent)
    : QWidget(parent, Qt::Window), monitor_(monitor), navigation_(navigation)
{
    setWindowTitle(QStringLiteral("Zentrol"));
    setMinimumSize(minimumWidth, minimumHeight);
    resize(defaultWidth, defaultHeight);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    menuBar_ = new QMenuBar(this);
    column->setMenuBar(menuBar_);

    auto* area = new QVBoxLayout;
    area->setContentsMargins(32, 28, 32, 32);
    auto* card = new HalvoraCard(false, 24);
    card->setMinimumWidth(460);
    auto* inside = new QVBoxLayout(card);
    inside->setContentsMargins(24, 20, 24, 22);
    inside->setSpacing(10);
    header_ = new HalvoraSectionHeader(QString(), new HalvoraPill(QStringLiteral("Live"), QStringLiteral("waveform")));
    inside->addWidget(header_);
    summary_ = new HalvoraLabel(QString(), HalvoraType::font(HalvoraType::Style::title3), HalvoraLabel::Tone::primary);
    inside->addWidget(summary_);
    area->addStretch(1);
    area->addWidget(card, 0, Qt::AlignHCenter);
    area->addStretch(2);
    column->addLayout(area, 1);

    connect(&monitor_, &ProcessMonitor::tickApplied, this, &MainWindow::refresh);
    connect(&navigation_, &ZentrolNavigation::sectionChanged, this, &MainWindow::refresh);
    refresh();
}

MainWindow::~MainWindow()
{
    if (reportedVisible_) monitor_.setSurface(surfaceName, false);
}

std::string MainWindow::summaryLine(const ProcessMonitor& monitor)
{
    if (!monitor.lastUpdated()) return "Measuring…";
    const size_t count = monitor.rows().size();
    std::string line = std::to_string(count) + (count == 1 ? " process" : " processes");
    const std::optional<double> cpu =
        monitor.systemCPU() ? std::optional<double>(monitor.systemCPU()->total()) : std::nullopt;
    const std::optional<double> memory =
        monitor.memory() ? std::optional<double>(monitor.memory()->usedFraction()) : std::nullopt;
    line += " · CPU " + ZentrolFormat::optionalPercent(cpu);
    line += " · Memory " + ZentrolFormat::optionalPercent(memory);
    return line;
}

QString MainWindow::summaryText() const { return summary_->text(); }
QString MainWindow::sectionTitle() const { return header_->titleLabel()->text(); }

void MainWindow::refresh()
{
    const std::string_view section = title(navigation_.section());
    const QString name = QString::fromUtf8(section.data(), static_cast<qsizetype>(section.size()));
    if (header_->titleLabel()->text() != name) {
        header_->titleLabel()->setText(name);
        header_->titleLabel()->updateGeometry();
    }
    const QString line = QString::fromStdString(summaryLine(monitor_));
    if (summary_->text() != line) {
        summary_->setText(line);
        summary_->updateGeometry();
    }
}

void MainWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), HalvoraThemeColor::resolve(HalvoraThemeColor::Token::background, this));
}

void MainWindow::reportVisibility()
{
    const bool visible = isVisible() && !isMinimized();
    if (visible == reportedVisible_) return;
    reportedVisible_ = visible;
    monitor_.setSurface(surfaceName, visible);
}

void MainWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    reportVisibility();
    if (onShown) onShown();
}

void MainWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    reportVisibility();
}

void MainWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) reportVisibility();
}

}  // namespace zentrol
