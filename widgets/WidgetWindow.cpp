#include "widgets/WidgetWindow.h"

#include <QMouseEvent>
#include <QPainter>
#include <QProcess>

#include <cstdio>

#include "core/common/SessionBus.h"
#include "core/common/ZentrolPaths.h"

namespace zentrol::widgets {

WidgetWindow::WidgetWindow(WidgetTimelineHost& host, WidgetFamily family, ThemeSource theme, LinkOpener open)
    : host_(host), family_(family), theme_(std::move(theme)), open_(std::move(open))
{
    setFlags(Qt::FramelessWindowHint | Qt::Tool | Qt::WindowStaysOnBottomHint);
    setTitle(QStringLiteral("Mac Health"));
    const QSize size = ZentrolWidgetView::size(family).toSize();
    setMinimumSize(size);
    setMaximumSize(size);
    resize(size);
    connect(&host_, &WidgetTimelineHost::entryChanged, this, [this] { update(); });
}

ZentrolWidgetView WidgetWindow::view() const { return ZentrolWidgetView(host_.current(), family_, theme_()); }

void WidgetWindow::paintEvent(QPaintEvent*)
{
    // Drawn as an image at 96 dpi, so type keeps its size in points on any
    // screen; the window's own pixel ratio keeps it sharp.
    const QImage image = view().image(devicePixelRatio());
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(QRect(QPoint(0, 0), size()), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(QPointF(0, 0), image);
}

void WidgetWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) pressedAt_ = event->position();
}

void WidgetWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    // A tap, not a drag that ended over the widget.
    if ((event->position() - pressedAt_).manhattanLength() <= 8) tap(event->position());
    pressedAt_ = {-1, -1};
}

void WidgetWindow::tap(const QPointF& point)
{
    const std::string url = view().layout().linkAt(point);
    if (open_) open_(url);
}

void WidgetWindow::openWithDesktop(const std::string& url)
{
    QProcess opener;
    opener.setProgram(QStringLiteral("xdg-open"));
    opener.setArguments({QString::fromStdString(url)});
    // The app registers its link handler under the data folder it uses, which
    // ZENTROL_HOME moves: the opener looks there too. It talks to the bus
    // this program uses, in the runtime folder it uses, rather than starting
    // buses of its own for a launch that was given neither.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(ZentrolPaths::dataHome()));
    const SessionBus bus = SessionBus::ofThisProgram();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromStdString(bus.address));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(bus.runtimeFolder));
    opener.setProcessEnvironment(environment);
    opener.setStandardInputFile(QProcess::nullDevice());
    if (!opener.startDetached())
        std::fprintf(stderr, "zentrol-widgets: Couldn’t open “%s”: %s\n", url.c_str(),
                     opener.errorString().toStdString().c_str());
}

}  // namespace zentrol::widgets
