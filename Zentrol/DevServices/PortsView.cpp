#include "Zentrol/DevServices/PortsView.h"

#include <QCursor>
#include <QDesktopServices>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QUrl>

#include <algorithm>
#include <map>

#include "Zentrol/Live/ProcessMonitor.h"
#include "Zentrol/Live/ZentrolNavigation.h"
#include "Zentrol/DevServices/DevModels.h"
#include "Zentrol/DevServices/DevWidgets.h"
#include "Zentrol/DevServices/StopRequest.h"
#include "Zentrol/Views/IconProvider.h"
#include "Zentrol/Views/SignalConfirmation.h"
#include "Zentrol/Live/SectionContext.h"
#include "core/network/docker/DockerGrouping.h"
#include "halvora/HalvoraButton.h"
#include "halvora/HalvoraThemed.h"
#include "halvora/HalvoraToggle.h"

namespace zentrol {

using namespace dev;

namespace {

constexpr qreal portWidth = 74;
constexpr qreal endpointWidth = 170;

// The tag's type: 11 points, medium.
QFont tagFont() { return specFont(11, HalvoraFontWeight::medium, 14); }

QString nameTip(const ListeningSocket& s)
{
    return QStringLiteral("Show %1 (PID %2) in Processes").arg(QString::fromStdString(s.processName)).arg(s.pid);
}

}  // namespace

PortRowView::PortRowView(ListeningSocket socket, QWidget* parent) : QWidget(parent), socket_(std::move(socket))
{
    setFixedHeight(44);
    setMouseTracking(true);
    auto* stop = new HalvoraButton(QStringLiteral("Stop\u2026"), HalvoraButton::Kind::quiet, this);
    stop->setToolTip(QStringLiteral("Quit the process listening on %1 (asks first)").arg(socket_.port));
    connect(stop, &QAbstractButton::clicked, this, &PortRowView::stopRequested);
    stop_ = stop;
    updateAccessibleName();
}

void PortRowView::setSocket(ListeningSocket socket, std::optional<DockerContainer> container, std::optional<QIcon> icon)
{
    const bool sameIcon = icon.has_value() == icon_.has_value() && (!icon || icon->cacheKey() == icon_->cacheKey());
    if (socket == socket_ && container == container_ && sameIcon) return;
    socket_ = std::move(socket);
    container_ = std::move(container);
    icon_ = std::move(icon);
    updateAccessibleName();
    update();
}

void PortRowView::updateAccessibleName()
{
    QStringList parts{QString::number(socket_.port), endpointLine(), reachLine(),
                      QString::fromStdString(socket_.processName), QStringLiteral("PID %1").arg(socket_.pid)};
    if (container_) parts << QStringLiteral("Container ") + dockerName();
    setAccessibleName(parts.join(QStringLiteral(", ")));
}

QString PortRowView::dockerName() const
{
    return container_ ? QString::fromStdString(container_->composeService.value_or(container_->name)) : QString();
}

QString PortRowView::dockerToolTip() const
{
    if (!container_) return {};
    return QStringLiteral("Published by container ") + QString::fromStdString(container_->name) + QStringLiteral(" (") +
           QString::fromStdString(container_->shortImage()) + QStringLiteral(")");
}

QString PortRowView::toolTipAt(QPointF pos) const
{
    const Layout l = layout();
    if (l.name.contains(pos)) return nameTip(socket_);
    if (l.browser.contains(pos))
        return QStringLiteral("Open %1 in your browser").arg(QString::fromStdString(*socket_.browserURL()));
    if (l.endpoint.contains(pos)) return endpointLine();
    if (l.docker.contains(pos)) return dockerToolTip();
    return {};
}

QString PortRowView::endpointLine() const
{
    return q(rawValue(socket_.proto)) + QStringLiteral("  ") + QString::fromStdString(socket_.endpointText());
}

QString PortRowView::reachLine() const
{
    return socket_.isLoopback() ? QStringLiteral("This Mac only") : QStringLiteral("Reachable from the network");
}

void PortRowView::resizeEvent(QResizeEvent*)
{
    const QSize hint = stop_->sizeHint();
    stop_->setGeometry(width() - 12 - hint.width(), (height() - hint.height()) / 2, hint.width(), hint.height());
}

PortRowView::Layout PortRowView::layout() const
{
    Layout l;
    const qreal h = height();
    qreal x = 10;
    l.port = QRectF(x, 0, portWidth, h);
    x += portWidth + 12;
    const qreal right = stop_->geometry().left() - 8;
    const bool browser = socket_.browserURL().has_value();
    const qreal browserLeft = browser ? right - 24 : right;
    if (browser) l.browser = QRectF(browserLeft, (h - 24) / 2, 24, 24);
    const qreal endpoint = std::clamp<qreal>(width() * 0.26, 96, endpointWidth);
    l.endpoint = QRectF(x, 0, endpoint, h);
    x += endpoint + 12;
    const QFont nameFont = sizedFont(13, QFont::Medium);
    const QFont pidFont = typeFont(HalvoraType::Style::subheadline, true);
    const QString pidText = QStringLiteral("PID %1").arg(socket_.pid);
    const qreal pidW = textWidth(pidFont, pidText) + 2;
    qreal dockerW = 0;
    if (container_) dockerW = std::min<qreal>(textWidth(tagFont(), dockerName()) + 6 + 13 + 4 + 6 + 2, 180);
    if (hasIcon()) {
        l.icon = QRectF(x, (h - 16) / 2, 16, 16);
        x += 16 + 6;
    }
    const qreal available = browserLeft - 8 - x - 8 - pidW - (dockerW > 0 ? dockerW + 8 : 0);
    const qreal nameW = std::clamp<qreal>(textWidth(nameFont, QString::fromStdString(socket_.processName)) + 2, 20,
                                          std::max<qreal>(20, available));
    l.name = QRectF(x, 0, nameW, h);
    l.pid = QRectF(l.name.right() + 8, 0, pidW, h);
    if (dockerW > 0) l.docker = QRectF(l.pid.right() + 8, (h - 18) / 2, dockerW, 18);
    return l;
}

void PortRowView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintCard(p, QRectF(rect()), this, 10);
    const Layout l = layout();

    p.setFont(typeFont(HalvoraType::Style::title, true));
    p.setPen(accentText(this));
    p.drawText(l.port, Qt::AlignRight | Qt::AlignVCenter, QString::number(socket_.port));

    const QFont endFont = [] {
        QFont f = typeFont(HalvoraType::Style::subheadline, true);
        f.setWeight(QFont::Medium);
        return f;
    }();
    const QFont footFont = typeFont(HalvoraType::Style::footnote);
    const qreal lineH = QFontMetricsF(endFont).height();
    const qreal footH = QFontMetricsF(footFont).height();
    const qreal top = (height() - lineH - footH) / 2;
    p.setFont(endFont);
    p.setPen(color(this, Token::textSecondary));
    p.drawText(QRectF(l.endpoint.left(), top, l.endpoint.width(), lineH), Qt::AlignLeft | Qt::AlignVCenter,
               elide(endFont, endpointLine(), l.endpoint.width(), Qt::ElideMiddle));
    p.setFont(footFont);
    p.setPen(socket_.isLoopback() ? color(this, Token::textTertiary) : levelText(this, StatusLevel::elevated));
    p.drawText(QRectF(l.endpoint.left(), top + lineH, l.endpoint.width(), footH), Qt::AlignLeft | Qt::AlignVCenter,
               elide(footFont, reachLine(), l.endpoint.width()));

    if (icon_) IconProvider::paint(p, *icon_, l.icon, color(this, Token::textTertiary));

    const QFont nameFont = sizedFont(13, QFont::Medium);
    p.setFont(nameFont);
    p.setPen(color(this, Token::text));
    p.drawText(l.name, Qt::AlignLeft | Qt::AlignVCenter,
               elide(nameFont, QString::fromStdString(socket_.processName), l.name.width()));
    p.setFont(typeFont(HalvoraType::Style::subheadline, true));
    p.setPen(color(this, Token::textTertiary));
    p.drawText(l.pid, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("PID %1").arg(socket_.pid));

    if (!l.docker.isNull()) {
        // The container's tag: a box and its name on an outlined capsule.
        const QColor ink = color(this, Token::textSecondary);
        p.setPen(QPen(stroke(this), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(l.docker.adjusted(0.5, 0.5, -0.5, -0.5), l.docker.height() / 2, l.docker.height() / 2);
        paintSymbol(p, QStringLiteral("shippingbox"), QRectF(l.docker.left() + 6, l.docker.top(), 13, l.docker.height()),
                    9.5, ink);
        const QFont f = tagFont();
        p.setFont(f);
        p.setPen(ink);
        const QRectF text = l.docker.adjusted(6 + 13 + 4, 0, -6, 0);
        p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, elide(f, dockerName(), text.width()));
    }
    if (!l.browser.isNull()) {
        if (underMouse() && l.browser.contains(mapFromGlobal(QCursor::pos()))) {
            QColor h = color(this, Token::text);
            h.setAlphaF(0.08);
            p.setPen(Qt::NoPen);
            p.setBrush(h);
            p.drawRoundedRect(l.browser, 6, 6);
        }
        paintSymbol(p, QStringLiteral("safari"), l.browser, 13, color(this, Token::textSecondary));
    }
}

void PortRowView::mouseMoveEvent(QMouseEvent* event)
{
    const Layout l = layout();
    const bool link = l.name.contains(event->position()) || l.browser.contains(event->position());
    setCursor(link ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

void PortRowView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    const Layout l = layout();
    if (l.name.contains(event->position())) emit showProcess();
    else if (l.browser.contains(event->position())) emit openBrowser();
}

bool PortRowView::event(QEvent* event)
{
    return answerToolTip(this, event, [this](QPoint pos) { return toolTipAt(pos); }) || QWidget::event(event);
}

PortsView::PortsView(SectionContext& context, QWidget* parent)
    : PortsView(context.monitor, context.navigation, PortScanner::shared(), DockerMonitor::shared(), parent)
{
}

PortsView::PortsView(ProcessMonitor& monitor, ZentrolNavigation& navigation, PortScanner& scanner,
                     DockerMonitor& docker, QWidget* parent)
    : QWidget(parent), monitor_(monitor), nav_(navigation), scanner_(scanner), docker_(docker)
{
    stop_ = new SignalConfirmation(monitor, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 12, 12, 8);
    outer->setSpacing(10);

    searchCard_ = new Card(this, 10);
    auto* bar = new QHBoxLayout(searchCard_);
    bar->setContentsMargins(12, 8, 12, 8);
    bar->setSpacing(10);
    auto* glass = new SymbolButton(QStringLiteral("magnifyingglass"), QString(), searchCard_);
    glass->setTint([](const QWidget* w) { return color(w, Token::accent); });
    glass->setFocusPolicy(Qt::NoFocus);
    glass->setCursor(Qt::ArrowCursor);
    search_ = new QLineEdit(searchCard_);
    search_->setPlaceholderText(QStringLiteral("Who is using port\u2026 (e.g. 3000, :5432, node)"));
    search_->setFont(typeFont(HalvoraType::Style::body));
    search_->setAttribute(Qt::WA_MacShowFocusRect, false);
    halvoraPlainField(search_);
    search_->setText(QString::fromStdString(nav_.portQuery()));
    udp_ = new HalvoraToggle(QStringLiteral("UDP"), searchCard_);
    udp_->setChecked(scanner_.includeUDP());
    udp_->setToolTip(QStringLiteral("Also list bound UDP sockets"));
    spinner_ = busySpinner(searchCard_);
    bar->addWidget(glass);
    bar->addWidget(search_, 1);
    bar->addWidget(udp_);
    bar->addWidget(spinner_);
    outer->addWidget(searchCard_);

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    list_ = new QWidget;
    list_->setAutoFillBackground(false);
    listLayout_ = new QVBoxLayout(list_);
    listLayout_->setContentsMargins(0, 0, 0, 0);
    listLayout_->setSpacing(6);
    listLayout_->addStretch(1);
    scroll_->setWidget(list_);
    // setWidget turns background filling on; the view paints its own.
    list_->setAutoFillBackground(false);
    outer->addWidget(scroll_, 1);

    auto* footer = new Text(QString(), HalvoraType::Style::subheadline, Token::textTertiary, this);
    footer->setFont(typeFont(HalvoraType::Style::subheadline, true));
    footer_ = footer;
    outer->addWidget(footer_);

    empty_ = new QWidget(this);
    auto* emptyLayout = new QVBoxLayout(empty_);
    emptyLayout->addStretch(1);
    auto* bigPort = new Text(QString(), HalvoraType::Style::body, Token::textTertiary, empty_);
    bigPort->setFont(sizedFont(38, QFont::Light, true));
    bigPort->setAlignment(Qt::AlignCenter);
    bigPort->setObjectName("port");
    auto* nothing = new Text(QString(), HalvoraType::Style::body, Token::textSecondary, empty_);
    nothing->setAlignment(Qt::AlignCenter);
    nothing->setObjectName("nothing");
    auto* hidden = new Text(QStringLiteral("System services (root) are hidden without admin rights."),
                            HalvoraType::Style::footnote, Token::textTertiary, empty_);
    hidden->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(bigPort);
    emptyLayout->addWidget(nothing);
    emptyLayout->addWidget(hidden);
    emptyLayout->addStretch(2);
    outer->addWidget(empty_, 1);

    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { nav_.setPortQuery(text.toStdString()); });
    connect(&nav_, &ZentrolNavigation::portQueryChanged, this, [this] {
        const QString text = QString::fromStdString(nav_.portQuery());
        if (search_->text() != text) search_->setText(text);
        rebuild();
    });
    connect(udp_, &QAbstractButton::toggled, this, [this](bool on) {
        if (on == scanner_.includeUDP()) return;
        scanner_.setIncludeUDP(on);
        scanner_.scan(monitor_);
    });
    connect(&scanner_, &PortScanner::changed, this, &PortsView::rebuild);
    connect(&scanner_, &PortScanner::scanningChanged, this, [this] { spinner_->setVisible(scanner_.isScanning()); });
    connect(&docker_, &DockerMonitor::changed, this, &PortsView::rebuild);
    // A process the last tick sampled brings its icon.
    connect(&monitor_, &ProcessMonitor::rowsChanged, this, &PortsView::rebuild);
    spinner_->setVisible(scanner_.isScanning());

    new VisibleLoop(this, 5000, [this](std::function<void()> done) { scanner_.scan(monitor_, std::move(done)); });
    new VisibleLoop(this, 5000, [this](std::function<void()> done) { docker_.refresh(false, std::move(done)); });
    rebuild();
}

std::vector<ListeningSocket> PortsView::shownSockets() const
{
    return PortIndex::search(nav_.portQuery(), scanner_.sockets());
}

bool PortsView::showsEmptyState() const
{
    return PortQuery::parse(nav_.portQuery()).has_value() && shownSockets().empty();
}

QString PortsView::footerText() const
{
    return QStringLiteral("%1 listening sockets from your processes \u00B7 system services need admin rights and show as hidden")
        .arg(scanner_.sockets().size());
}

QString PortsView::emptyStateText() const
{
    const auto port = PortQuery::parse(nav_.portQuery());
    return port ? QStringLiteral("Nothing of yours is listening on %1.").arg(*port) : QString();
}

void PortsView::rebuild()
{
    const auto shown = shownSockets();
    const bool empty = showsEmptyState();
    scroll_->setVisible(!empty);
    footer_->setVisible(!empty);
    empty_->setVisible(empty);
    auto* footer = static_cast<Text*>(footer_);
    footer->setText(footerText());
    footer->setToolTip(footerText());
    if (empty) {
        const auto port = PortQuery::parse(nav_.portQuery());
        empty_->findChild<Text*>("port")->setText(QStringLiteral(":%1").arg(*port));
        empty_->findChild<Text*>("nothing")->setText(emptyStateText());
    }

    // Rows keep their identity (and hover) across scans by socket id.
    std::vector<PortRowView*> next;
    std::map<std::string, PortRowView*> old;
    for (auto* row : rows_) old[row->socket().id()] = row;
    for (const auto& socket : shown) {
        const auto container = DockerGrouping::container(socket.port, docker_.containers());
        PortRowView* row = nullptr;
        if (auto it = old.find(socket.id()); it != old.end()) {
            row = it->second;
            old.erase(it);
        } else {
            row = new PortRowView(socket, list_);
            connect(row, &PortRowView::showProcess, this, [this, row] {
                if (nav_.section() != ZentrolSection::processes) nav_.setSection(ZentrolSection::processes);
                nav_.setSelection(row->socket().pid, monitor_.startTime(row->socket().pid));
                nav_.setShowInspector(true);
            });
            connect(row, &PortRowView::openBrowser, this, [row] {
                if (auto url = row->socket().browserURL()) QDesktopServices::openUrl(QUrl(QString::fromStdString(*url)));
            });
            connect(row, &PortRowView::stopRequested, this, [this, row] { requestStop(row->socket()); });
        }
        row->setSocket(socket, container, IconProvider::shared().icon(monitor_, socket.pid));
        next.push_back(row);
    }
    for (auto& [id, row] : old) {
        row->hide();
        row->deleteLater();
    }
    const bool moved = next != rows_;
    for (size_t i = 0; i < next.size(); ++i) {
        listLayout_->removeWidget(next[i]);
        listLayout_->insertWidget(static_cast<int>(i), next[i]);
        next[i]->show();
    }
    rows_ = std::move(next);
    // Rows that came, went or moved are laid out and drawn before anything
    // else is handled: a click is never taken by a row laid out under it
    // while the screen still shows another there.
    if (moved && list_->isVisible()) {
        listLayout_->activate();
        list_->repaint();
    }
}

void PortsView::requestStop(const ListeningSocket& socket)
{
    stop_->request(stopRequest(monitor_, scanner_, socket.pid, socket.processName));
}

void PortsView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), color(this, Token::background));
}

}  // namespace zentrol
