#include "Zentrol/Network/ConnectionsListView.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "Zentrol/Common/PaintedAccessibility.h"
#include "Zentrol/Live/ProcessMonitor.h"
#include "Zentrol/Live/ZentrolNavigation.h"
#include "Zentrol/Network/InterfaceInfoStore.h"
#include "Zentrol/Network/NetworkConnectionsStore.h"
#include "Zentrol/Network/NetworkStyle.h"
#include "core/network/diagnostics/InterfaceKind.h"
#include "core/network/diagnostics/WiFiSignal.h"
#include "core/system/ZentrolFormat.h"
#include "halvora/HalvoraEnvironment.h"
#include "halvora/HalvoraLabel.h"
#include "halvora/HalvoraScrollBars.h"
#include "halvora/HalvoraToggle.h"

namespace zentrol {
namespace {

constexpr int listMargin = 14;
constexpr int linePadding = 8;

std::optional<std::string> hostName(const NetworkConnectionsStore& store, const NetworkConnection& c)
{
    if (!c.remote) return std::nullopt;
    const std::string key = c.remote->addressWithoutZone();
    if (const auto it = store.hostnames().find(key); it != store.hostnames().end()) return it->second;
    if (NetworkEndpoint::isLoopbackAddress(c.remote->address)) return std::string("localhost");
    return std::nullopt;
}

QString bytesText(uint64_t n, bool lsof)
{
    return lsof ? QStringLiteral("—") : QString::fromStdString(ZentrolFormat::bytes(n));
}

struct Columns {
    QRectF proto, remote, local, state, iface, in, out, age;
};

Columns columns(qreal left, qreal width, qreal top, qreal height)
{
    using V = ConnectionsListView;
    const qreal fixed = V::protoWidth + V::localWidth + V::stateWidth + V::ifaceWidth + V::inWidth + V::outWidth +
                        V::ageWidth + 7 * V::spacing;
    const qreal remoteWidth = std::max<qreal>(60, width - fixed);
    Columns c;
    qreal x = left;
    const auto next = [&](qreal w) {
        QRectF r(x, top, w, height);
        x += w + V::spacing;
        return r;
    };
    c.proto = next(V::protoWidth);
    c.remote = next(remoteWidth);
    c.local = next(V::localWidth);
    c.state = next(V::stateWidth);
    c.iface = next(V::ifaceWidth);
    c.in = next(V::inWidth);
    c.out = next(V::outWidth);
    c.age = next(V::ageWidth);
    return c;
}

}  // namespace

// The painted lines of the list; each line is one element for assistive
// technology.
class ConnectionsCanvas : public QWidget, public PaintedElements {
public:
    explicit ConnectionsCanvas(ConnectionsListView& owner) : QWidget(&owner), owner_(owner) {}

    void reload()
    {
        lines_ = owner_.shownConnections();
        tops_.clear();
        int y = 0;
        for (const auto& t : lines_) {
            tops_.push_back(y);
            y += lineHeight(t) + 1;
        }
        tops_.push_back(y);
        setMinimumHeight(y);
        update();
    }

    std::vector<PaintedElement> paintedElements() const override
    {
        std::vector<PaintedElement> out;
        for (size_t i = 0; i < lines_.size(); ++i) {
            PaintedElement e;
            e.rect = QRect(0, tops_[i], width(), lineHeight(lines_[i]));
            e.role = QAccessible::ListItem;
            e.name = owner_.accessibilityLabel(lines_[i]);
            out.push_back(std::move(e));
        }
        return out;
    }

protected:
    // The density's height; a line that shows a host name over its endpoint
    // is as high as the two lines need.
    int lineHeight(const TrackedConnection& t) const
    {
        const int base = NetworkStyle::lineHeight(this);
        const bool twoLines = t.connection.remote && hostName(owner_.store_, t.connection).has_value();
        return twoLines ? std::max(base, NetworkStyle::regularLineHeight) : base;
    }

    int lineAt(int y) const
    {
        for (size_t i = 0; i + 1 < tops_.size(); ++i)
            if (y >= tops_[i] && y < tops_[i + 1]) return static_cast<int>(i);
        return -1;
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        const auto& store = owner_.store_;
        const Date reference = store.lastUpdate().value_or(SystemClock::shared().now());
        const bool lsof = store.source() == ConnectionsSource::lsof;
        const QFont font = NetworkStyle::tabular(HalvoraType::Style::subheadline);
        const QFont foot = NetworkStyle::font(HalvoraType::Style::footnote);
        for (size_t i = 0; i < lines_.size(); ++i) {
            const auto& t = lines_[i];
            const auto& c = t.connection;
            const qreal top = tops_[i];
            const qreal h = lineHeight(t);
            const Columns cols = columns(listMargin + linePadding, width() - 2 * (listMargin + linePadding), top, h);
            p.setFont(font);
            p.setPen(NetworkStyle::textSecondary(this));
            NetworkStyle::drawText(p, cols.proto, ConnectionsListView::protocolText(c), Qt::AlignLeft);

            const auto name = hostName(store, c);
            const QString endpoint = c.remote ? QString::fromStdString(c.remote->description()) : QString();
            p.setPen(NetworkStyle::text(this));
            if (name && c.remote) {
                const qreal first = 14, second = 13, gap = (h - first - second) / 2;
                NetworkStyle::drawText(p, QRectF(cols.remote.left(), top + gap, cols.remote.width(), first),
                                       QString::fromStdString(*name), Qt::AlignLeft, Qt::ElideMiddle);
                p.setFont(foot);
                p.setPen(NetworkStyle::textTertiary(this));
                NetworkStyle::drawText(p, QRectF(cols.remote.left(), top + gap + first, cols.remote.width(), second),
                                       endpoint, Qt::AlignLeft, Qt::ElideMiddle);
                p.setFont(font);
            } else {
                NetworkStyle::drawText(p, cols.remote, c.remote ? endpoint : QStringLiteral("—"), Qt::AlignLeft,
                                       Qt::ElideMiddle);
            }
            p.setPen(NetworkStyle::textSecondary(this));
            NetworkStyle::drawText(p, cols.local, QString::fromStdString(c.local.description()), Qt::AlignLeft,
                                   Qt::ElideMiddle);
            p.setPen(isClosing(c.state) || c.state == ConnectionState::closed ? NetworkStyle::textTertiary(this)
                                                                              : NetworkStyle::text(this));
            NetworkStyle::drawText(p, cols.state, QString::fromUtf8(title(c.state).data(), title(c.state).size()),
                                   Qt::AlignLeft);
            p.setPen(NetworkStyle::textSecondary(this));
            NetworkStyle::drawText(p, cols.iface, ConnectionsListView::interfaceLabel(c.interface), Qt::AlignLeft);
            NetworkStyle::drawText(p, cols.in, bytesText(c.bytesIn, lsof), Qt::AlignRight);
            NetworkStyle::drawText(p, cols.out, bytesText(c.bytesOut, lsof), Qt::AlignRight);
            NetworkStyle::drawText(p, cols.age, QString::fromStdString(ZentrolFormat::duration(t.age(reference))),
                                   Qt::AlignRight);
        }
    }

    void contextMenuEvent(QContextMenuEvent* event) override
    {
        const int index = lineAt(event->pos().y());
        if (index < 0) return;
        const NetworkConnection c = lines_[static_cast<size_t>(index)].connection;
        QMenu menu(this);
        if (c.remote && !c.remote->isWildcardAddress()) {
            const std::string address = c.remote->addressWithoutZone();
            menu.addAction(QStringLiteral("Copy Remote Address"), [address, port = c.remote->port] {
                NetworkStyle::copyToClipboard(NetworkActions::endpointText(address, port));
            });
            const auto name = hostName(owner_.store_, c);
            if (name)
                menu.addAction(QStringLiteral("Copy Hostname"), [n = *name] { NetworkStyle::copyToClipboard(n); });
            if (const auto url = NetworkActions::browserURL(name.value_or(address), c.remote->port))
                menu.addAction(QStringLiteral("Open ") + QString::fromStdString(*url) + QStringLiteral(" in Browser"),
                               [u = *url] { (void)openInBrowser(u); });
        }
        menu.addAction(QStringLiteral("Copy Local Address"),
                       [text = c.local.description()] { NetworkStyle::copyToClipboard(text); });
        menu.addAction(QStringLiteral("Show Process"), this, [this, pid = c.pid] { showProcess(pid); });
        menu.exec(event->globalPos());
    }

private:
    void showProcess(int32_t pid)
    {
        if (!owner_.navigation_) return;
        int32_t target = pid;
        if (owner_.monitor_) {
            const auto& rows = owner_.monitor_->rowsByPID();
            if (const auto it = rows.find(pid); it != rows.end()) target = owner_.monitor_->mainPID(it->second);
        }
        owner_.navigation_->setSection(ZentrolSection::processes);
        owner_.navigation_->setSelection(target, owner_.monitor_ ? owner_.monitor_->startTime(target) : std::nullopt);
        owner_.navigation_->setShowInspector(true);
    }

    ConnectionsListView& owner_;
    std::vector<TrackedConnection> lines_;
    std::vector<int> tops_;
};

ConnectionsListView::ConnectionsListView(NetworkConnectionsStore& store, ProcessMonitor* monitor,
                                         ZentrolNavigation* navigation, QWidget* parent)
    : QWidget(parent), store_(store), monitor_(monitor), navigation_(navigation)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* titleLine = new QHBoxLayout;
    titleLine->setContentsMargins(14, 6, 14, 6);
    titleLine->setSpacing(8);
    title_ = new HalvoraLabel(QString(), NetworkStyle::font(HalvoraType::Style::sectionLabel),
                              HalvoraLabel::Tone::secondary, this);
    titleLine->addWidget(title_);
    titleLine->addStretch(1);
    listeners_ = new HalvoraToggle(QStringLiteral("Listening sockets"), this);
    listeners_->setChecked(true);
    titleLine->addWidget(listeners_);
    lsofNote_ = new HalvoraLabel(QStringLiteral("lsof: no byte counters"),
                                 NetworkStyle::font(HalvoraType::Style::footnote), HalvoraLabel::Tone::tertiary, this);
    titleLine->addWidget(lsofNote_);
    layout->addLayout(titleLine);

    auto* header = new QWidget(this);
    header->setFixedHeight(20);
    layout->addWidget(header);
    struct HeaderPainter : QObject {
        using QObject::QObject;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() != QEvent::Paint) return false;
            auto* w = static_cast<QWidget*>(o);
            QPainter p(w);
            p.setFont(NetworkStyle::font(HalvoraType::Style::sectionLabel));
            p.setPen(NetworkStyle::textSecondary(w));
            const Columns c = columns(listMargin + linePadding, w->width() - 2 * (listMargin + linePadding), 0, w->height());
            NetworkStyle::drawText(p, c.proto, QStringLiteral("Proto"), Qt::AlignLeft);
            NetworkStyle::drawText(p, c.remote, QStringLiteral("Remote"), Qt::AlignLeft);
            NetworkStyle::drawText(p, c.local, QStringLiteral("Local"), Qt::AlignLeft);
            NetworkStyle::drawText(p, c.state, QStringLiteral("State"), Qt::AlignLeft);
            NetworkStyle::drawText(p, c.iface, QStringLiteral("Iface"), Qt::AlignLeft);
            NetworkStyle::drawText(p, c.in, QStringLiteral("In"), Qt::AlignRight);
            NetworkStyle::drawText(p, c.out, QStringLiteral("Out"), Qt::AlignRight);
            NetworkStyle::drawText(p, c.age, QStringLiteral("Age"), Qt::AlignRight);
            return true;
        }
    };
    header->installEventFilter(new HeaderPainter(header));

    canvas_ = new ConnectionsCanvas(*this);
    scroll_ = NetworkStyle::scrollArea(this, canvas_);
    layout->addWidget(scroll_, 1);

    connect(listeners_, &QAbstractButton::toggled, this, [this] { refreshContents(); });
    connect(&store_, &NetworkConnectionsStore::changed, this, [this] { refreshContents(); });
    // Ages move with every reading, even one that changed nothing else.
    connect(&store_, &NetworkConnectionsStore::refreshed, canvas_, qOverload<>(&QWidget::update));
    connect(static_cast<HalvoraEnvironmentNotifier*>(HalvoraEnvironment::notifier()),
            &HalvoraEnvironmentNotifier::changed, this, [this] { refreshContents(); });
    refreshContents();
}

void ConnectionsListView::setRow(const NetworkTrafficRow& row)
{
    row_ = row;
    refreshContents();
}

bool ConnectionsListView::showsListeners() const { return listeners_->isChecked(); }
void ConnectionsListView::setShowListeners(bool show) { listeners_->setChecked(show); }

std::vector<TrackedConnection> ConnectionsListView::shownConnections() const
{
    auto list = store_.connectionsForPIDs(row_.pids);
    if (!showsListeners())
        std::erase_if(list, [](const TrackedConnection& t) {
            return !t.connection.remote || t.connection.remote->isWildcardAddress();
        });
    return list;
}

QString ConnectionsListView::interfaceLabel(const std::optional<std::string>& name)
{
    return interfaceLabel(name, InterfaceInfoStore::wifiInterfaceNames());
}

QString ConnectionsListView::interfaceLabel(const std::optional<std::string>& name,
                                            const std::set<std::string, std::less<>>& wifiNames)
{
    if (!name) return QStringLiteral("—");
    static const std::map<std::string, std::string, std::less<>> noPorts;
    switch (InterfaceClassifier::classify(*name, wifiNames, noPorts, InterfaceClassifier::Profile::linuxProfile())) {
    case InterfaceKind::wifi: return QStringLiteral("Wi-Fi");
    case InterfaceKind::ethernet: return QStringLiteral("Ethernet");
    case InterfaceKind::vpn: return QStringLiteral("VPN");
    case InterfaceKind::loopback: return QStringLiteral("Loopback");
    case InterfaceKind::cellular: return QStringLiteral("Cellular");
    case InterfaceKind::bridge: return QStringLiteral("Bridge");
    case InterfaceKind::awdl: return QStringLiteral("AirDrop");
    case InterfaceKind::other: break;
    }
    return QString::fromStdString(*name);
}

QString ConnectionsListView::protocolText(const NetworkConnection& c)
{
    QString text;
    switch (c.proto) {
    case TransportProtocol::tcp: text = QStringLiteral("TCP"); break;
    case TransportProtocol::udp: text = QStringLiteral("UDP"); break;
    case TransportProtocol::quic: text = QStringLiteral("QUIC"); break;
    case TransportProtocol::other: text = QStringLiteral("Other"); break;
    }
    if (c.ipVersion == 6) text += QLatin1Char('6');
    return text;
}

QString ConnectionsListView::accessibilityLabel(const TrackedConnection& line) const
{
    const auto& c = line.connection;
    const bool lsof = store_.source() == ConnectionsSource::lsof;
    const Date reference = store_.lastUpdate().value_or(SystemClock::shared().now());
    QStringList cells{protocolText(c)};
    const auto name = hostName(store_, c);
    if (!c.remote)
        cells << QStringLiteral("—");
    else if (name)
        cells << QString::fromStdString(*name) << QString::fromStdString(c.remote->description());
    else
        cells << QString::fromStdString(c.remote->description());
    cells << QString::fromStdString(c.local.description()) << QString::fromUtf8(title(c.state).data(), title(c.state).size())
          << interfaceLabel(c.interface) << bytesText(c.bytesIn, lsof) << bytesText(c.bytesOut, lsof)
          << QString::fromStdString(ZentrolFormat::duration(line.age(reference)));
    return cells.join(QStringLiteral(", "));
}

void ConnectionsListView::refreshContents()
{
    title_->setText(QStringLiteral("Connections · ") + QString::fromStdString(row_.name));
    lsofNote_->setVisible(store_.source() == ConnectionsSource::lsof);
    canvas_->reload();
}

void ConnectionsListView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), NetworkStyle::surface(this));
}

}  // namespace zentrol
