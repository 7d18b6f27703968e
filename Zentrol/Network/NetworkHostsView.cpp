#include "Zentrol/Network/NetworkHostsView.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "Zentrol/Network/NetworkConnectionsStore.h"
#include "Zentrol/Network/NetworkStyle.h"
#include "core/network/diagnostics/WiFiSignal.h"
#include "core/system/DisplayUnits.h"
#include "core/system/ZentrolFormat.h"
#include "halvora/HalvoraLabel.h"
#include "halvora/HalvoraScrollBars.h"

namespace zentrol {
namespace {

constexpr int listMargin = 12;
constexpr int rowPadding = 8;
constexpr int rowSpacing = 2;
constexpr int detailLine = 18;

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

}  // namespace

// The painted host rows.
class HostsCanvas : public QWidget {
public:
    explicit HostsCanvas(NetworkHostsView& owner) : QWidget(&owner), owner_(owner) {}

    void reload()
    {
        hosts_ = owner_.visibleHosts();
        tops_.clear();
        int y = 0;
        for (const auto& host : hosts_) {
            tops_.push_back(y);
            y += rowHeight(host) + rowSpacing;
        }
        tops_.push_back(y);
        setMinimumHeight(y);
        update();
    }
    const std::vector<HostTrafficRow>& hosts() const { return hosts_; }

protected:
    int detailHeight(const HostTrafficRow& host) const
    {
        if (!owner_.isOpen(host.id)) return 0;
        int lines = static_cast<int>(host.apps.size());
        if (!host.hostnames.empty()) lines += 1;
        if (!host.addresses.empty()) lines += 1;
        return lines * detailLine + 6;
    }
    int rowHeight(const HostTrafficRow& host) const { return NetworkStyle::lineHeight + detailHeight(host); }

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
        const qreal h = NetworkStyle::lineHeight;
        const QFont title = NetworkStyle::font(12, HalvoraFontWeight::medium);
        const QFont sub = NetworkStyle::font(HalvoraType::Style::subheadline);
        const QFont subNumber = NetworkStyle::tabular(HalvoraType::Style::subheadline);
        const QFont total = NetworkStyle::tabular(HalvoraType::Style::callout, HalvoraFontWeight::medium);
        for (size_t i = 0; i < hosts_.size(); ++i) {
            const auto& host = hosts_[i];
            const QRectF row(listMargin, tops_[i], width() - 2 * listMargin, rowHeight(host));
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
            const qreal detailWidth = right - left;
            p.setFont(sub);
            for (const auto& app : host.apps) {
                p.setPen(NetworkStyle::text(this));
                NetworkStyle::drawText(p, QRectF(left, y, detailWidth - 90, detailLine), q(app.name), Qt::AlignLeft);
                p.setPen(NetworkStyle::textSecondary(this));
                NetworkStyle::drawText(p, QRectF(right - 88, y, 88, detailLine), q(ZentrolFormat::bytes(app.bytes)),
                                       Qt::AlignRight);
                y += detailLine;
            }
            p.setPen(NetworkStyle::textTertiary(this));
            if (!host.hostnames.empty()) {
                NetworkStyle::drawText(p, QRectF(left, y, detailWidth, detailLine), join(host.hostnames, " · "),
                                       Qt::AlignLeft);
                y += detailLine;
            }
            if (!host.addresses.empty())
                NetworkStyle::drawText(p, QRectF(left, y, detailWidth, detailLine), join(host.addresses, " · "),
                                       Qt::AlignLeft);
        }
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        const int index = rowAt(static_cast<int>(event->position().y()));
        if (index < 0) return;
        if (event->position().y() - tops_[static_cast<size_t>(index)] > NetworkStyle::lineHeight) return;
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
    std::vector<int> tops_;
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

    stack_ = new QStackedWidget(this);
    scroll_ = new QScrollArea(stack_);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    halvoraScrollBars(scroll_);
    canvas_ = new HostsCanvas(*this);
    scroll_->setWidget(canvas_);
    canvas_->setAutoFillBackground(false);  // setWidget turns it on
    stack_->addWidget(scroll_);
    message_ = new HalvoraLabel(QString(), NetworkStyle::font(HalvoraType::Style::callout),
                                HalvoraLabel::Tone::secondary, stack_);
    message_->setAlignment(Qt::AlignCenter);
    stack_->addWidget(message_);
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
