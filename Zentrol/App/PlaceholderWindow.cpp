#include "Zentrol/App/PlaceholderWindow.h"

#include <QVBoxLayout>

#include <fmt/format.h>

#include "platform/linux/HostCPUReader.h"

namespace zentrol::app {

PlaceholderWindow::PlaceholderWindow(QWidget* parent) : QWidget(parent), reading_(new QLabel(this))
{
    setWindowTitle("Zentrol");
    resize(1180, 760);
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel("Zentrol", this);
    QFont font = title->font();
    font.setPointSize(28);
    font.setBold(true);
    title->setFont(font);
    layout->addStretch();
    layout->addWidget(title, 0, Qt::AlignHCenter);
    layout->addWidget(reading_, 0, Qt::AlignHCenter);
    layout->addStretch();
    reading_->setText("Measuring…");
    connect(&timer_, &QTimer::timeout, this, &PlaceholderWindow::refresh);
    timer_.start(2000);
    refresh();
}

void PlaceholderWindow::refresh()
{
    const auto ticks = HostCPUReader::read();
    if (!ticks) {
        reading_->setText("Zentrol couldn’t read this machine’s CPU counters.");
        return;
    }
    if (last_) {
        const auto usage = HostCPUUsage::between(*last_, *ticks);
        reading_->setText(QString::fromStdString(
            fmt::format("CPU {:.0f}%  ·  user {:.0f}%  ·  system {:.0f}%", usage.total() * 100, usage.user * 100, usage.system * 100)));
    }
    last_ = ticks;
}

}  // namespace zentrol::app
