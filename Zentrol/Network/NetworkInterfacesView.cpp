#include "Zentrol/Network/NetworkInterfacesView.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

#include "Zentrol/Network/InterfaceInfoStore.h"
#include "Zentrol/Network/NetworkStyle.h"
#include "core/common/UnicodeText.h"
#include "core/network/diagnostics/WiFiSignal.h"
#include "halvora/HalvoraButton.h"
#include "halvora/HalvoraEnvironment.h"
#include "halvora/HalvoraLabel.h"
#include "halvora/HalvoraScrollBars.h"

namespace zentrol {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// A surface card holding a column of lines.
class InfoCard : public QWidget {
public:
    explicit InfoCard(QWidget* parent) : QWidget(parent)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(12, 12, 12, 12);
        layout->setSpacing(7);
    }
    QVBoxLayout* column() const { return static_cast<QVBoxLayout*>(layout()); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        NetworkStyle::paintCard(p, QRectF(rect()), this);
    }
};

// Selectable text in one of the section's colours, with "Copy" in its menu.
class ValueText : public QLabel {
public:
    ValueText(const QString& text, QColor color, QFont font, QWidget* parent, bool copyMenu = false)
        : QLabel(text, parent), copyMenu_(copyMenu)
    {
        setFont(font);
        setTextInteractionFlags(Qt::TextSelectableByMouse);
        setWordWrap(true);
        QPalette palette = this->palette();
        palette.setColor(QPalette::WindowText, color);
        setPalette(palette);
        if (copyMenu_) setContextMenuPolicy(Qt::DefaultContextMenu);
    }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        if (!copyMenu_) return QLabel::contextMenuEvent(event);
        // Each reading rebuilds the cards and this label with them: the menu
        // runs without a nested event loop and owns nothing of the label.
        auto* menu = new QMenu;
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addAction(QStringLiteral("Copy"), menu, [t = text().toStdString()] { NetworkStyle::copyToClipboard(t); });
        menu->popup(event->globalPos());
    }

private:
    bool copyMenu_;
};

// The interface kind's glyph, drawn in the accent colour.
class KindGlyph : public QWidget {
public:
    KindGlyph(InterfaceKind kind, QWidget* parent) : QWidget(parent), kind_(kind) { setFixedSize(18, 18); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor c = NetworkStyle::accent(this);
        p.setPen(QPen(c, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        switch (kind_) {
        case InterfaceKind::wifi:
            for (int i = 0; i < 3; ++i) {
                const qreal r = 4 + i * 4;
                p.drawArc(QRectF(9 - r, 14 - r, 2 * r, 2 * r), 45 * 16, 90 * 16);
            }
            p.setBrush(c);
            p.drawEllipse(QPointF(9, 14), 1.2, 1.2);
            break;
        case InterfaceKind::vpn:
            p.drawRoundedRect(QRectF(4, 8, 10, 8), 1.5, 1.5);
            p.drawArc(QRectF(6, 3, 6, 9), 0, 180 * 16);
            break;
        case InterfaceKind::bridge:
            p.drawLine(QPointF(2, 12), QPointF(16, 12));
            p.drawArc(QRectF(4, 5, 10, 12), 0, 180 * 16);
            break;
        default: {
            // Three connected boxes: a wired network.
            p.drawRect(QRectF(6.5, 2.5, 5, 4));
            p.drawRect(QRectF(1.5, 11.5, 5, 4));
            p.drawRect(QRectF(11.5, 11.5, 5, 4));
            p.drawLine(QPointF(9, 6.5), QPointF(9, 9));
            p.drawLine(QPointF(4, 9), QPointF(14, 9));
            p.drawLine(QPointF(4, 9), QPointF(4, 11.5));
            p.drawLine(QPointF(14, 9), QPointF(14, 11.5));
        }
        }
    }

private:
    InterfaceKind kind_;
};

// "default route" on an accent capsule.
class RouteBadge : public QWidget {
public:
    explicit RouteBadge(QWidget* parent) : QWidget(parent)
    {
        const QFontMetricsF m(NetworkStyle::font(HalvoraType::Style::footnote));
        setFixedSize(static_cast<int>(std::ceil(m.horizontalAdvance(text()) + 10)), static_cast<int>(m.height() + 2));
    }
    static QString text() { return QStringLiteral("default route"); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = NetworkStyle::accent(this);
        fill.setAlphaF(0.15);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        p.setFont(NetworkStyle::font(HalvoraType::Style::footnote));
        p.setPen(NetworkStyle::text(this));
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

}  // namespace

NetworkInterfacesView::NetworkInterfacesView(InterfaceInfoStore& store, QWidget* parent) : QWidget(parent), store_(store)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    scroll_ = NetworkStyle::scrollArea(this);
    layout->addWidget(scroll_);
    connect(&store_, &InterfaceInfoStore::changed, this, [this] { rebuild(); });
    // Value texts carry their colours, so a new appearance rebuilds the cards.
    connect(static_cast<HalvoraEnvironmentNotifier*>(HalvoraEnvironment::notifier()),
            &HalvoraEnvironmentNotifier::changed, this, [this] { rebuild(); });
    rebuild();
}

QWidget* NetworkInterfacesView::card(const QString& title, QWidget* parent)
{
    auto* c = new InfoCard(parent);
    c->column()->addWidget(new HalvoraLabel(title, NetworkStyle::font(HalvoraType::Style::sectionLabel),
                                            HalvoraLabel::Tone::secondary, c));
    parent->layout()->addWidget(c);
    return c;
}

void NetworkInterfacesView::valueLine(QWidget* cardWidget, const QString& label, const QString& value)
{
    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    auto* name = new HalvoraLabel(label, NetworkStyle::font(HalvoraType::Style::callout), HalvoraLabel::Tone::secondary,
                                  cardWidget);
    name->setFixedWidth(130);
    line->addWidget(name, 0, Qt::AlignTop);
    line->addWidget(new ValueText(value, NetworkStyle::text(this), NetworkStyle::font(HalvoraType::Style::callout),
                                  cardWidget),
                    1);
    static_cast<InfoCard*>(cardWidget)->column()->addLayout(line);
}

std::vector<std::string> NetworkInterfacesView::shownAddresses(const InterfaceSummary& summary)
{
    std::vector<std::string> out = summary.ipv4;
    for (const auto& a : summary.ipv6)
        if (UnicodeText::lowercased(a).rfind("fe80", 0) != 0) out.push_back(a);
    return out;
}

QString NetworkInterfacesView::dnsServersText(const DNSConfiguration& dns)
{
    if (dns.nameservers.empty()) return QStringLiteral("—");
    QStringList list;
    for (const auto& s : dns.nameservers) list << q(s);
    return list.join(QStringLiteral(", "));
}

QString NetworkInterfacesView::vpnText(const std::vector<VPNService>& vpns)
{
    QStringList connected;
    for (const auto& v : vpns)
        if (UnicodeText::lowercased(v.status) == "connected")
            connected << q(v.name) + QStringLiteral(" (") + q(v.type.value_or("VPN")) + QStringLiteral(")");
    if (!connected.isEmpty()) return connected.join(QStringLiteral(", "));
    return vpns.empty() ? QStringLiteral("None configured") : QStringLiteral("Not connected");
}

QString NetworkInterfacesView::tunnelText(const std::vector<InterfaceSummary>& interfaces)
{
    QStringList names;
    for (const auto& i : interfaces)
        if (i.kind == InterfaceKind::vpn && i.isActive() && !i.ipv4.empty()) names << q(i.name);
    return names.join(QStringLiteral(", "));
}

QString NetworkInterfacesView::pingText(const PingResult& result)
{
    if (!result.avgMs) return QStringLiteral("no reply");
    return QString::number(*result.avgMs, 'f', 1) + QStringLiteral(" ms avg");
}

std::optional<QString> NetworkInterfacesView::lossText(const PingResult& result)
{
    const int64_t loss = result.transmitted == 0
                             ? 100
                             : static_cast<int64_t>(static_cast<double>(result.transmitted - result.received) /
                                                    static_cast<double>(result.transmitted) * 100);
    if (loss <= 0) return std::nullopt;
    return QStringLiteral("· ") + QString::number(loss) + QStringLiteral("% loss");
}

QString NetworkInterfacesView::signalText(int64_t rssi)
{
    const auto quality = WiFiSignal::quality(rssi);
    return QString::number(rssi) + QStringLiteral(" dBm · ") + QString::fromUtf8(quality.data(), quality.size());
}

void NetworkInterfacesView::rebuild()
{
    const int scrollValue = scroll_->verticalScrollBar()->value();
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(12);
    const InterfaceSnapshot& snapshot = store_.snapshot();
    const auto& primary = snapshot.defaultRoute.interface;

    // Interfaces.
    QWidget* interfaces = card(QStringLiteral("Interfaces"), content);
    const auto active = InterfaceSummary::visible(snapshot.interfaces, primary);
    auto* interfacesColumn = static_cast<InfoCard*>(interfaces)->column();
    if (active.empty())
        interfacesColumn->addWidget(new ValueText(QStringLiteral("No active interface."),
                                                  NetworkStyle::textSecondary(this),
                                                  NetworkStyle::font(HalvoraType::Style::callout), interfaces));
    for (const auto& summary : active) {
        auto* line = new QHBoxLayout;
        line->setSpacing(10);
        line->addWidget(new KindGlyph(summary.kind, interfaces), 0, Qt::AlignTop);
        auto* stack = new QVBoxLayout;
        stack->setSpacing(2);
        auto* head = new QHBoxLayout;
        head->setSpacing(6);
        const auto kindTitle = title(summary.kind);
        head->addWidget(new HalvoraLabel(QString::fromUtf8(kindTitle.data(), kindTitle.size()),
                                         NetworkStyle::font(12, HalvoraFontWeight::medium),
                                         HalvoraLabel::Tone::primary, interfaces));
        head->addWidget(new HalvoraLabel(q(summary.name), NetworkStyle::font(HalvoraType::Style::callout),
                                         HalvoraLabel::Tone::tertiary, interfaces));
        if (primary && *primary == summary.name) head->addWidget(new RouteBadge(interfaces));
        head->addStretch(1);
        stack->addLayout(head);
        for (const auto& address : shownAddresses(summary))
            stack->addWidget(new ValueText(q(address), NetworkStyle::textSecondary(this),
                                           NetworkStyle::font(HalvoraType::Style::monoSmall), interfaces, true));
        line->addLayout(stack, 1);
        interfacesColumn->addLayout(line);
    }

    // Wi-Fi.
    if (const auto& wifi = snapshot.wifi) {
        QWidget* c = card(QStringLiteral("Wi-Fi"), content);
        valueLine(c, QStringLiteral("Network"),
                  wifi->ssid ? q(*wifi->ssid) : QStringLiteral("Hidden by macOS (needs Location Services)"));
        if (wifi->rssi) valueLine(c, QStringLiteral("Signal"), signalText(*wifi->rssi));
        if (wifi->noise) valueLine(c, QStringLiteral("Noise"), QString::number(*wifi->noise) + QStringLiteral(" dBm"));
        if (wifi->txRateMbps)
            valueLine(c, QStringLiteral("Transmit rate"),
                      QString::number(static_cast<int64_t>(std::trunc(*wifi->txRateMbps))) + QStringLiteral(" Mbps"));
        if (wifi->channel) valueLine(c, QStringLiteral("Channel"), QString::number(*wifi->channel));
    }

    // Routing & DNS.
    {
        QWidget* c = card(QStringLiteral("Routing & DNS"), content);
        const auto& gateway = snapshot.defaultRoute.gateway;
        valueLine(c, QStringLiteral("Gateway"), gateway ? q(*gateway) : QStringLiteral("—"));
        auto* latency = new QHBoxLayout;
        latency->setSpacing(8);
        auto* label = new HalvoraLabel(QStringLiteral("Gateway latency"), NetworkStyle::font(HalvoraType::Style::callout),
                                       HalvoraLabel::Tone::secondary, c);
        label->setFixedWidth(130);
        latency->addWidget(label);
        if (const auto& result = store_.pingResult()) {
            latency->addWidget(new ValueText(pingText(*result), NetworkStyle::text(this),
                                             NetworkStyle::font(HalvoraType::Style::callout), c));
            if (const auto loss = lossText(*result))
                latency->addWidget(new ValueText(*loss, NetworkStyle::warning(this),
                                                 NetworkStyle::font(HalvoraType::Style::callout), c));
        }
        auto* ping = new HalvoraButton(store_.isPinging() ? QStringLiteral("Pinging…") : QStringLiteral("Ping"),
                                       HalvoraButton::Kind::quiet, c);
        ping->setEnabled(!store_.isPinging() && gateway.has_value());
        ping->setToolTip(QStringLiteral("Sends 3 pings to the default gateway (opt-in)"));
        connect(ping, &QAbstractButton::clicked, this, [this] { store_.ping(); });
        latency->addWidget(ping);
        latency->addStretch(1);
        static_cast<InfoCard*>(c)->column()->addLayout(latency);
        valueLine(c, QStringLiteral("DNS servers"), dnsServersText(snapshot.dns));
        if (!snapshot.dns.searchDomains.empty()) {
            QStringList domains;
            for (const auto& d : snapshot.dns.searchDomains) domains << q(d);
            valueLine(c, QStringLiteral("Search domains"), domains.join(QStringLiteral(", ")));
        }
    }

    // VPN & Proxy.
    {
        QWidget* c = card(QStringLiteral("VPN & Proxy"), content);
        valueLine(c, QStringLiteral("VPN"), vpnText(snapshot.vpns));
        if (const QString tunnels = tunnelText(snapshot.interfaces); !tunnels.isEmpty())
            valueLine(c, QStringLiteral("Tunnel interfaces"), tunnels);
        valueLine(c, QStringLiteral("System proxy"), q(snapshot.proxy.summary()));
    }

    // Public IP.
    {
        QWidget* c = card(QStringLiteral("Public IP"), content);
        auto* line = new QHBoxLayout;
        const auto& ip = store_.publicIP();
        const QString text = ip ? q(*ip) : store_.publicIPError() ? q(*store_.publicIPError()) : QStringLiteral("Not looked up");
        line->addWidget(new ValueText(text, ip ? NetworkStyle::text(this) : NetworkStyle::textSecondary(this),
                                      NetworkStyle::font(HalvoraType::Style::callout), c),
                        1);
        auto* lookUp = new HalvoraButton(
            store_.isLookingUpPublicIP() ? QStringLiteral("Looking up…") : QStringLiteral("Look Up"),
            HalvoraButton::Kind::quiet, c);
        lookUp->setEnabled(!store_.isLookingUpPublicIP());
        connect(lookUp, &QAbstractButton::clicked, this, [this] { store_.lookUpPublicIP(); });
        line->addWidget(lookUp);
        static_cast<InfoCard*>(c)->column()->addLayout(line);
        auto* caption = new HalvoraLabel(QStringLiteral("Opt-in: asks ") + q(store_.publicAddressHost()) +
                                             QStringLiteral(" once. Nothing else is sent; the answer isn’t stored."),
                                         NetworkStyle::font(HalvoraType::Style::footnote), HalvoraLabel::Tone::tertiary,
                                         c);
        static_cast<InfoCard*>(c)->column()->addWidget(caption);
    }
    column->addStretch(1);

    delete scroll_->takeWidget();
    scroll_->setWidget(content);
    content->setAutoFillBackground(false);  // setWidget turns it on
    scroll_->verticalScrollBar()->setValue(scrollValue);
}

void NetworkInterfacesView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), NetworkStyle::background(this));
}

}  // namespace zentrol
