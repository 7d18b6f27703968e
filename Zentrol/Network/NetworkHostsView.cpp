#include "Zentrol/Network/NetworkHostsView.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>
#include <map>

#include "Zentrol/Common/PaintedAccessibility.h"
#include "Zentrol/Network/NetworkConnectionsStore.h"
#include "Zentrol/Network/NetworkStyle.h"
#include "core/network/diagnostics/WiFiSignal.h"
#include "core/system/DisplayUnits.h"
#include "core/system/ZentrolFormat.h"
#include "halvora/HalvoraEnvironment.h"
#include "halvora/HalvoraLabel.h"
#include "halvora/HalvoraScrollBars.h"

namespace zentrol {
namespace {

constexpr int listMargin = 12;
constexpr int rowPadding = 8;
constexpr int rowSpacing = 2;
constexpr int detailLine = 15;

QString q(const std::string& s) { return QString::fromStdString(s); }

QString join(const std::vector<std::string>& parts, const char* separator)
{
    QStringList list;
    for (const auto& p : parts) list << q(p);
    return list.join(QString::fromUtf8(separator));
}

QString rangeTitle(TrafficRange r)
{
    switch (r) {
    case TrafficRange::fiveMinutes: return QStringLiteral("5 min");
    case TrafficRange::hour: return QStringLiteral("1 hour");
    case TrafficRange::sinceStart: return QStringLiteral("Since launch");
    }
    return {};
}

// An open row's addresses: selectable text in the tertiary colour of where
// it is drawn, like the names above it.
class AddressLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // Selectable text is drawn in the Text role, plain text in WindowText.
        const QColor ink = NetworkStyle::textTertiary(this);
        if (palette().color(QPalette::Text) != ink || palette().color(QPalette::WindowText) != ink) {
            QPalette palette = this->palette();
            palette.setColor(QPalette::WindowText, ink);
            palette.setColor(QPalette::Text, ink);
            setPalette(palette);
        }
        QLabel::paintEvent(event);
    }
};

}  // namespace

// The painted host rows. An open row's addresses are a selectable label of
// their own, so they can be copied; each row is one element for assistive
// technology.
class HostsCanvas : public QWidget, public PaintedElements {
public:
    explicit HostsCanvas(NetworkHostsView& owner) : QWidget(&owner), owner_(owner) {}

    void reload()
    {
        hosts_ = owner_.visibleHosts();
        layOut();
        update();
    }
    const std::vector<HostTrafficRow>& hosts() const { return hosts_; }
    // The selectable address labels of the open rows, by host id.
    const std::map<std::string, QLabel*>& addressLabels() const { return addressLabels_; }

    std::vector<PaintedElement> paintedElements() const override
    {
        std::vector<PaintedElement> out;
        for (size_t i = 0; i < hosts_.size(); ++i) {
            PaintedElement e;
            e.rect = QRect(listMargin, tops_[i], width() - 2 * listMargin, tops_[i + 1] - tops_[i] - rowSpacing);
            e.role = QAccessible::ListItem;
            e.name = NetworkHostsView::accessibilityLabel(hosts_[i]);
            out.push_back(std::move(e));
        }
        return out;
    }

protected:
    // The details of an open row: one line per app, then its names (three
    // lines at most) and its addresses (two at most).
    struct Details {
        QStringList names, addresses;
        int namesTop = 0, addressesTop = 0;  // below the main line
        int height = 0;
    };

    // The natural pitch of a block's wrapped lines.
    static int blockLine() { return static_cast<int>(std::ceil(QFontMetricsF(NetworkStyle::font(HalvoraType::Style::subheadline)).lineSpacing())); }

    qreal detailWidth() const { return width() - 2 * listMargin - 2 * rowPadding - 20; }

    Details details(const HostTrafficRow& host) const
    {
        Details d;
        if (!owner_.isOpen(host.id)) return d;
        const QFont sub = NetworkStyle::font(HalvoraType::Style::subheadline);
        d.names = NetworkStyle::wrapped(join(host.hostnames, " · "), sub, detailWidth(), 3);
        d.addresses = NetworkStyle::wrapped(join(host.addresses, " · "), sub, detailWidth(), 2);
        // One line per app, the names block, the addresses block, 3 apart.
        int y = 0;
        const auto item = [&y](int height) {
            const int top = y;
            y += height + 3;
            return top;
        };
        for (size_t i = 0; i < host.apps.size(); ++i) item(detailLine);
        if (!d.names.isEmpty()) d.namesTop = item(static_cast<int>(d.names.size()) * blockLine());
        if (!d.addresses.isEmpty()) d.addressesTop = item(static_cast<int>(d.addresses.size()) * blockLine());
        d.height = std::max(0, y - 3) + 6;
        return d;
    }

    void layOut()
    {
        for (auto& [id, label] : addressLabels_) {
            label->hide();
            label->deleteLater();
        }
        addressLabels_.clear();
        details_.clear();
        tops_.clear();
        const int line = NetworkStyle::lineHeight(this);
        int y = 0;
        for (const auto& host : hosts_) {
            tops_.push_back(y);
            details_.push_back(details(host));
            const Details& d = details_.back();
            if (!d.addresses.isEmpty()) {
                // Below the apps and names, where the painter leaves room.
                auto* label = new AddressLabel(d.addresses.join(QLatin1Char('\n')), this);
                label->setFont(NetworkStyle::font(HalvoraType::Style::subheadline));
                label->setTextInteractionFlags(Qt::TextSelectableByMouse);
                label->setCursor(Qt::IBeamCursor);
                label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
                label->setContentsMargins(0, 0, 0, 0);
                label->setGeometry(listMargin + rowPadding + 20, y + line + d.addressesTop,
                                   static_cast<int>(detailWidth()),
                                   static_cast<int>(d.addresses.size()) * blockLine() + 2);
                label->show();
                addressLabels_.emplace(host.id, label);
            }
            y += line + d.height + rowSpacing;
        }
        tops_.push_back(y);
        setMinimumHeight(y);
    }

    void resizeEvent(QResizeEvent*) override
    {
        // Wrapping follows the width.
        layOut();
    }

    int rowAt(int y) const
    {
        for (size_t i = 0; i + 1 < tops_.size(); ++i)
            if (y >= tops_[i] && y < tops_[i + 1]) return static_cast<int>(i);
        return -1;
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        double largest = 1;
        for (const auto& h : hosts_) largest = std::max(largest, static_cast<double>(h.totalBytes()));
        const qreal h = NetworkStyle::lineHeight(this);
        const QFont title = NetworkStyle::font(12, HalvoraFontWeight::medium);
        const QFont sub = NetworkStyle::font(HalvoraType::Style::subheadline);
        const QFont subNumber = NetworkStyle::tabular(HalvoraType::Style::subheadline);
        const QFont total = NetworkStyle::tabular(HalvoraType::Style::callout, HalvoraFontWeight::medium);
        for (size_t i = 0; i < hosts_.size() && i < details_.size(); ++i) {
            const auto& host = hosts_[i];
            const QRectF row(listMargin, tops_[i], width() - 2 * listMargin, h + details_[i].height);
            const double share = std::max(0.0, static_cast<double>(host.totalBytes()) / largest);
            if (share > 0) {
                QColor bar = NetworkStyle::accent(this);
                bar.setAlphaF(NetworkStyle::isDark(this) ? 0.16 : 0.10);
                p.setPen(Qt::NoPen);
                p.setBrush(bar);
                p.drawRoundedRect(QRectF(row.left(), row.top(), row.width() * share, h), 4, 4);
            }
            qreal x = row.left() + rowPadding;
            const qreal right = row.right() - rowPadding;
            NetworkStyle::paintChevron(p, QRectF(x, row.top(), 12, h), owner_.isOpen(host.id),
                                       NetworkStyle::textSecondary(this));
            x += 12 + 8;
            // From the right: the byte total, then the rates.
            const QRectF totalRect(right - 80, row.top(), 80, h);
            p.setFont(total);
            p.setPen(NetworkStyle::text(this));
            NetworkStyle::drawText(p, totalRect, q(ZentrolFormat::bytes(host.totalBytes())), Qt::AlignRight);
            qreal textRight = totalRect.left() - 8;
            if (host.inPerSec + host.outPerSec > 0) {
                const QString rates = QStringLiteral("↓ ") + q(DisplayUnits::currentRateText(host.inPerSec)) +
                                      QStringLiteral("  ↑ ") + q(DisplayUnits::currentRateText(host.outPerSec));
                p.setFont(subNumber);
                const qreal w = QFontMetricsF(subNumber).horizontalAdvance(rates) + 2;
                p.setPen(NetworkStyle::textSecondary(this));
                NetworkStyle::drawText(p, QRectF(textRight - w, row.top(), w, h), rates, Qt::AlignRight);
                textRight -= w + 8;
            }
            p.setFont(title);
            p.setPen(NetworkStyle::text(this));
            const qreal titleWidth = std::min(QFontMetricsF(title).horizontalAdvance(q(host.id)) + 1, textRight - x);
            NetworkStyle::drawText(p, QRectF(x, row.top(), titleWidth, h), q(host.id), Qt::AlignLeft);
            x += titleWidth + 8;
            if (textRight - x > 20) {
                p.setFont(sub);
                p.setPen(NetworkStyle::textSecondary(this));
                NetworkStyle::drawText(p, QRectF(x, row.top(), textRight - x, h), NetworkHostsView::appsText(host),
                                       Qt::AlignLeft);
            }
            if (!owner_.isOpen(host.id)) continue;
            qreal y = row.top() + h;
            const qreal left = row.left() + rowPadding + 20;
            const qreal width = right - left;
            p.setFont(sub);
            for (const auto& app : host.apps) {
                p.setPen(NetworkStyle::text(this));
                NetworkStyle::drawText(p, QRectF(left, y, width - 90, detailLine), q(app.name), Qt::AlignLeft);
                p.setPen(NetworkStyle::textSecondary(this));
                NetworkStyle::drawText(p, QRectF(right - 88, y, 88, detailLine), q(ZentrolFormat::bytes(app.bytes)),
                                       Qt::AlignRight);
                y += detailLine + 3;
            }
            p.setPen(NetworkStyle::textTertiary(this));
            const qreal pitch = blockLine();
            qreal lineTop = row.top() + h + details_[i].namesTop;
            for (const QString& line : details_[i].names) {
                p.drawText(QRectF(left, lineTop, width, pitch), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, line);
                lineTop += pitch;
            }
            // The addresses are the selectable label placed by layOut().
        }
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        const int index = rowAt(static_cast<int>(event->position().y()));
        if (index < 0) return;
        if (event->position().y() - tops_[static_cast<size_t>(index)] > NetworkStyle::lineHeight(this)) return;
        owner_.toggleExpanded(hosts_[static_cast<size_t>(index)].id);
    }

    void contextMenuEvent(QContextMenuEvent* event) override
    {
        const int index = rowAt(event->pos().y());
        if (index < 0) return;
        const HostTrafficRow host = hosts_[static_cast<size_t>(index)];
        QMenu menu(this);
        menu.addAction(QStringLiteral("Copy Domain"), [id = host.id] { NetworkStyle::copyToClipboard(id); });
        if (const auto url = NetworkHostsView::browserURL(host))
            menu.addAction(QStringLiteral("Open ") + q(*url) + QStringLiteral(" in Browser"),
                           [u = *url] { (void)openInBrowser(u); });
        if (!host.addresses.empty())
            menu.addAction(QStringLiteral("Copy Address"),
                           [a = host.addresses.front()] { NetworkStyle::copyToClipboard(a); });
        menu.exec(event->globalPos());
    }

private:
    NetworkHostsView& owner_;
    std::vector<HostTrafficRow> hosts_;
    std::vector<Details> details_;
    std::vector<int> tops_;
    std::map<std::string, QLabel*> addressLabels_;
};

NetworkHostsView::NetworkHostsView(NetworkConnectionsStore& store, QWidget* parent) : QWidget(parent), store_(store)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* card = new NetworkSearchCard(QStringLiteral("Who is talking to… (domain, address or app)"), this);
    search_ = card->field();
    rangeLabel_ = new HalvoraLabel(QString(), NetworkStyle::font(HalvoraType::Style::subheadline),
                                   HalvoraLabel::Tone::tertiary, card);
    card->setTrailing(rangeLabel_);
    auto* cardBox = new QVBoxLayout;
    cardBox->setContentsMargins(12, 10, 12, 6);
    cardBox->addWidget(card);
    layout->addLayout(cardBox);

    canvas_ = new HostsCanvas(*this);
    std::tie(stack_, scroll_, message_) = NetworkStyle::listStack(this, canvas_);
    layout->addWidget(stack_, 1);

    auto* footer = new HalvoraLabel(
        QStringLiteral("Names come from the Traffic Inspector when it saw the request, otherwise from reverse DNS "
                       "(often a CDN name)."),
        NetworkStyle::font(HalvoraType::Style::footnote), HalvoraLabel::Tone::tertiary, this);
    footer->setAlignment(Qt::AlignCenter);
    auto* footerBox = new QVBoxLayout;
    footerBox->setContentsMargins(12, 6, 12, 6);
    footerBox->addWidget(footer);
    layout->addLayout(footerBox);

    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { setQuery(text); });
    connect(&store_, &NetworkConnectionsStore::changed, this, [this] { reload(); });
    connect(static_cast<HalvoraEnvironmentNotifier*>(HalvoraEnvironment::notifier()),
            &HalvoraEnvironmentNotifier::changed, this, [this] { reload(); });
    reload();
}

std::vector<HostTrafficRow> NetworkHostsView::visibleHosts() const
{
    return HostTrafficIndex::filter(store_.hosts(), query_.toStdString());
}

bool NetworkHostsView::isOpen(const std::string& id) const { return expanded_.count(id) || !query_.isEmpty(); }

QString NetworkHostsView::emptyMessage() const
{
    if (!query_.isEmpty()) return QStringLiteral("Nothing on this Mac is talking to “") + query_ + QStringLiteral("”.");
    return QStringLiteral("No remote hosts yet.");
}

QString NetworkHostsView::accessibilityLabel(const HostTrafficRow& row)
{
    QStringList apps;
    for (const auto& app : row.apps) apps << q(app.name);
    return q(row.id) + QStringLiteral(", ") + q(ZentrolFormat::bytes(row.totalBytes())) + QStringLiteral(", apps: ") +
           apps.join(QStringLiteral(", "));
}

QString NetworkHostsView::appsText(const HostTrafficRow& row)
{
    QStringList names;
    for (size_t i = 0; i < row.apps.size() && i < 3; ++i) names << q(row.apps[i].name);
    QString text = names.join(QStringLiteral(", "));
    if (row.apps.size() > 3) text += QStringLiteral(" +") + QString::number(row.apps.size() - 3);
    return text;
}

std::optional<std::string> NetworkHostsView::browserURL(const HostTrafficRow& row)
{
    const std::string* target = !row.hostnames.empty()   ? &row.hostnames.front()
                                : !row.addresses.empty() ? &row.addresses.front()
                                                         : nullptr;
    if (!target) return std::nullopt;
    return NetworkActions::browserURL(*target, uint16_t{443});
}

void NetworkHostsView::setQuery(const QString& query)
{
    if (query_ == query) return;
    query_ = query;
    if (search_->text() != query) search_->setText(query);
    reload();
}

void NetworkHostsView::resetState()
{
    expanded_.clear();
    query_.clear();
    if (!search_->text().isEmpty()) search_->clear();
    reload();
}

QWidget* NetworkHostsView::list() const { return canvas_; }

std::optional<QString> NetworkHostsView::addressText(const std::string& id) const
{
    const auto& labels = canvas_->addressLabels();
    const auto it = labels.find(id);
    if (it == labels.end()) return std::nullopt;
    return it->second->text();
}

void NetworkHostsView::toggleExpanded(const std::string& id)
{
    if (!expanded_.erase(id)) expanded_.insert(id);
    reload();
}

void NetworkHostsView::reload()
{
    rangeLabel_->setText(rangeTitle(store_.range()));
    canvas_->reload();
    stack_->setCurrentIndex(canvas_->hosts().empty() ? 1 : 0);
    message_->setText(emptyMessage());
}

void NetworkHostsView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), NetworkStyle::background(this));
}

}  // namespace zentrol
