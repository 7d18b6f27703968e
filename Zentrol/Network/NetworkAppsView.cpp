#include "Zentrol/Network/NetworkAppsView.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "Zentrol/Common/PaintedAccessibility.h"
#include "Zentrol/Live/ProcessMonitor.h"
#include "Zentrol/Live/ZentrolNavigation.h"
#include "Zentrol/Network/ConnectionsListView.h"
#include "Zentrol/Network/NetworkConnectionsStore.h"
#include "Zentrol/Network/NetworkStyle.h"
#include "Zentrol/Network/SortHeader.h"
#include "Zentrol/Views/HUDTheme.h"
#include "Zentrol/Views/IconProvider.h"
#include "core/system/DisplayUnits.h"
#include "core/system/ZentrolFormat.h"
#include "halvora/HalvoraButton.h"
#include "halvora/HalvoraEnvironment.h"
#include "halvora/HalvoraLabel.h"
#include "halvora/HalvoraScrollBars.h"

namespace zentrol {
namespace {

constexpr int tableMargin = 12;
constexpr int linePadding = 8;

QString q(const std::string& s) { return QString::fromStdString(s); }

QString rangeTitle(TrafficRange r)
{
    switch (r) {
    case TrafficRange::fiveMinutes: return QStringLiteral("5 min");
    case TrafficRange::hour: return QStringLiteral("1 hour");
    case TrafficRange::sinceStart: return QStringLiteral("Since launch");
    }
    return {};
}

struct Cells {
    QRectF name, down, up, received, sent, conns, host;
};

Cells cells(qreal left, qreal width, qreal top, qreal height)
{
    using V = NetworkAppsView;
    const qreal fixed = 2 * V::rateWidth + V::receivedWidth + V::sentWidth + V::connsWidth + V::hostWidth + 6 * V::spacing;
    Cells c;
    qreal x = left;
    const auto next = [&](qreal w) {
        QRectF r(x, top, w, height);
        x += w + V::spacing;
        return r;
    };
    c.name = next(std::max<qreal>(80, width - fixed));
    c.down = next(V::rateWidth);
    c.up = next(V::rateWidth);
    c.received = next(V::receivedWidth);
    c.sent = next(V::sentWidth);
    c.conns = next(V::connsWidth);
    c.host = next(V::hostWidth);
    return c;
}

}  // namespace

// The painted lines of the apps table; each line is one element for
// assistive technology.
class AppsCanvas : public QWidget, public PaintedElements {
public:
    explicit AppsCanvas(NetworkAppsView& owner) : QWidget(&owner), owner_(owner) { setMouseTracking(false); }

    void reload()
    {
        lines_ = owner_.visibleLines();
        setMinimumHeight(static_cast<int>(lines_.size()) * (NetworkStyle::lineHeight(this) + 1));
        update();
    }
    const std::vector<NetworkAppsView::Line>& lines() const { return lines_; }

    QRectF lineRect(size_t i) const
    {
        const qreal h = NetworkStyle::lineHeight(this);
        return QRectF(tableMargin, static_cast<qreal>(i) * (h + 1), width() - 2 * tableMargin, h);
    }

    std::vector<PaintedElement> paintedElements() const override
    {
        std::vector<PaintedElement> out;
        for (size_t i = 0; i < lines_.size(); ++i) {
            PaintedElement e;
            e.rect = lineRect(i).toAlignedRect();
            e.role = QAccessible::ListItem;
            e.name = NetworkAppsView::accessibilityLabel(lines_[i].row);
            e.selected = owner_.selection_ == lines_[i].row.id;
            out.push_back(std::move(e));
        }
        return out;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        const qreal h = NetworkStyle::lineHeight(this);
        const QFont callout = NetworkStyle::font(HalvoraType::Style::callout);
        const QFont number = NetworkStyle::tabular(HalvoraType::Style::callout, HalvoraFontWeight::medium);
        const QFont plainNumber = NetworkStyle::tabular(HalvoraType::Style::callout);
        const QFont sub = NetworkStyle::font(HalvoraType::Style::subheadline);
        const QFont foot = NetworkStyle::tabular(HalvoraType::Style::footnote);
        for (size_t i = 0; i < lines_.size(); ++i) {
            const auto& [row, isChild] = lines_[i];
            const QRectF line = lineRect(i);
            if (owner_.selection_ == row.id) {
                QColor fill = NetworkStyle::accent(this);
                fill.setAlphaF(0.16);
                p.setPen(Qt::NoPen);
                p.setBrush(fill);
                p.drawRoundedRect(line, 5, 5);
            }
            const Cells c = cells(line.left() + linePadding, line.width() - 2 * linePadding, line.top(), h);
            // Name cell: chevron or its room, the name, a group's member count.
            QRectF name = c.name.adjusted(isChild ? 18 : 0, 0, 0, 0);
            if (row.isGroup)
                NetworkStyle::paintChevron(p, QRectF(name.left(), name.top(), 12, h), owner_.expanded_.count(row.id) > 0,
                                           NetworkStyle::textSecondary(this));
            name.setLeft(name.left() + 12 + 6);
            if (const auto icon = owner_.appIcon(row)) {
                IconProvider::paint(p, *icon, QRectF(name.left(), line.top() + (h - 15) / 2, 15, 15),
                                    NetworkStyle::textTertiary(this));
                name.setLeft(name.left() + 15 + 6);
            }
            p.setFont(callout);
            p.setPen(NetworkStyle::text(this));
            QString count;
            qreal countWidth = 0;
            if (row.isGroup) {
                count = QString::number(row.children.size());
                p.setFont(foot);
                countWidth = QFontMetricsF(foot).horizontalAdvance(count) + 6;
                p.setFont(callout);
            }
            const QFontMetricsF nameMetrics(callout);
            const qreal nameWidth = std::min(nameMetrics.horizontalAdvance(q(row.name)) + 1, name.width() - countWidth);
            NetworkStyle::drawText(p, QRectF(name.left(), name.top(), nameWidth, h), q(row.name), Qt::AlignLeft);
            if (row.isGroup) {
                p.setFont(foot);
                p.setPen(NetworkStyle::textTertiary(this));
                NetworkStyle::drawText(p, QRectF(name.left() + nameWidth + 6, name.top(), countWidth, h), count,
                                       Qt::AlignLeft);
            }
            p.setFont(number);
            p.setPen(NetworkStyle::text(this));
            NetworkStyle::drawText(p, c.down, q(DisplayUnits::currentRateText(row.inPerSec)), Qt::AlignRight);
            NetworkStyle::drawText(p, c.up, q(DisplayUnits::currentRateText(row.outPerSec)), Qt::AlignRight);
            p.setFont(plainNumber);
            p.setPen(NetworkStyle::textSecondary(this));
            NetworkStyle::drawText(p, c.received, q(ZentrolFormat::bytes(row.rangeIn)), Qt::AlignRight);
            NetworkStyle::drawText(p, c.sent, q(ZentrolFormat::bytes(row.rangeOut)), Qt::AlignRight);
            p.setPen(NetworkStyle::text(this));
            NetworkStyle::drawText(p, c.conns, QString::number(row.connectionCount), Qt::AlignRight);
            p.setFont(row.topRemote ? sub : HUDTheme::placeholderFont(sub));
            p.setPen(NetworkStyle::textSecondary(this));
            NetworkStyle::drawText(p, c.host, row.topRemote ? owner_.topHostText(*row.topRemote) : QStringLiteral("—"),
                                   Qt::AlignLeft, Qt::ElideMiddle);
        }
    }

    int lineAt(QPoint pos) const
    {
        const int index = pos.y() / (NetworkStyle::lineHeight(this) + 1);
        return index >= 0 && index < static_cast<int>(lines_.size()) ? index : -1;
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        const int index = lineAt(event->position().toPoint());
        if (index < 0) return;
        const auto& [row, isChild] = lines_[static_cast<size_t>(index)];
        const qreal chevronLeft = tableMargin + linePadding + (isChild ? 18 : 0);
        if (row.isGroup && event->position().x() >= chevronLeft - 4 && event->position().x() <= chevronLeft + 16)
            owner_.toggleExpanded(row.id);
        else
            owner_.select(row.id);
    }

    void contextMenuEvent(QContextMenuEvent* event) override
    {
        const int index = lineAt(event->pos());
        if (index < 0) return;
        const NetworkTrafficRow row = lines_[static_cast<size_t>(index)].row;
        QMenu menu(this);
        menu.addAction(QStringLiteral("Show Process"), this, [this, row] { owner_.showProcess(row); });
        if (row.topRemote)
            menu.addAction(QStringLiteral("Copy Top Host Address"),
                           [a = *row.topRemote] { NetworkStyle::copyToClipboard(a); });
        menu.addAction(QStringLiteral("Copy Name"), [n = row.name] { NetworkStyle::copyToClipboard(n); });
        menu.exec(event->globalPos());
    }

    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::ToolTip) {
            auto* help = static_cast<QHelpEvent*>(e);
            const int index = lineAt(help->pos());
            if (index >= 0) {
                const auto& row = lines_[static_cast<size_t>(index)].row;
                const Cells c = cells(tableMargin + linePadding, width() - 2 * (tableMargin + linePadding), 0, 1);
                if (row.topRemote && help->pos().x() >= c.host.left()) {
                    setToolTip(owner_.topHostText(*row.topRemote));
                    return QWidget::event(e);
                }
            }
            setToolTip(QString());
        }
        return QWidget::event(e);
    }

private:
    NetworkAppsView& owner_;
    std::vector<NetworkAppsView::Line> lines_;
};

NetworkAppsView::NetworkAppsView(NetworkConnectionsStore& store, ProcessMonitor* monitor, ZentrolNavigation* navigation,
                                 SettingsStore* settings, QWidget* parent)
    : QWidget(parent), store_(store), monitor_(monitor), navigation_(navigation), sort_(new NetworkSort(settings, this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* toolbar = new NetworkSearchCard(QStringLiteral("App, PID, host or address"), this);
    search_ = toolbar->field();
    rangeButton_ = new HalvoraButton(QString(), HalvoraButton::Kind::quiet, toolbar);
    rangeButton_->setToolTip(
        QStringLiteral("Received / Sent columns cover this period (counted while the Network view was open)"));
    toolbar->setTrailing(rangeButton_);
    auto* toolbarBox = new QVBoxLayout;
    toolbarBox->setContentsMargins(12, 10, 12, 6);
    toolbarBox->addWidget(toolbar);
    layout->addLayout(toolbarBox);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(20, 4, 20, 4);
    header->setSpacing(spacing);
    const auto add = [&](const QString& t, NetworkTrafficSortKey key, int width, Qt::Alignment a) {
        auto* h = new SortHeader(t, key, *sort_, a, this);
        if (width > 0) h->setFixedWidth(width);
        header->addWidget(h, width > 0 ? 0 : 1);
    };
    add(QStringLiteral("App"), NetworkTrafficSortKey::name, 0, Qt::AlignLeft);
    add(QStringLiteral("↓ Rate"), NetworkTrafficSortKey::download, rateWidth, Qt::AlignRight);
    add(QStringLiteral("↑ Rate"), NetworkTrafficSortKey::upload, rateWidth, Qt::AlignRight);
    add(QStringLiteral("Received"), NetworkTrafficSortKey::totalIn, receivedWidth, Qt::AlignRight);
    add(QStringLiteral("Sent"), NetworkTrafficSortKey::totalOut, sentWidth, Qt::AlignRight);
    add(QStringLiteral("Conns"), NetworkTrafficSortKey::connections, connsWidth, Qt::AlignRight);
    auto* hostTitle = new HalvoraLabel(QStringLiteral("Top host"), NetworkStyle::font(HalvoraType::Style::sectionLabel),
                                       HalvoraLabel::Tone::secondary, this);
    hostTitle->setFixedWidth(hostWidth);
    header->addWidget(hostTitle);
    layout->addLayout(header);

    canvas_ = new AppsCanvas(*this);
    std::tie(stack_, scroll_, message_) = NetworkStyle::listStack(this, canvas_);
    layout->addWidget(stack_, 1);

    panelRule_ = new QWidget(this);
    panelRule_->setFixedHeight(1);
    panelRule_->setAutoFillBackground(true);
    layout->addWidget(panelRule_);
    panel_ = new ConnectionsListView(store_, monitor_, navigation_, this);
    panel_->setFixedHeight(250);
    layout->addWidget(panel_);

    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { setQuery(text); });
    connect(rangeButton_, &QAbstractButton::clicked, this, [this] {
        QMenu menu(this);
        for (const TrafficRange r : EnumCases<TrafficRange>::all) {
            QAction* action = menu.addAction(rangeTitle(r), this, [this, r] { store_.setRange(r); });
            action->setCheckable(true);
            action->setChecked(store_.range() == r);
        }
        menu.exec(rangeButton_->mapToGlobal(QPoint(0, rangeButton_->height())));
    });
    connect(sort_, &NetworkSort::changed, this, [this] { reload(); });
    connect(&store_, &NetworkConnectionsStore::changed, this, [this] { reload(); });
    connect(static_cast<HalvoraEnvironmentNotifier*>(HalvoraEnvironment::notifier()),
            &HalvoraEnvironmentNotifier::changed, this, [this] { reload(); });
    reload();
}

std::vector<NetworkTrafficRow> NetworkAppsView::visibleRows() const
{
    const std::string query = query_.toStdString();
    const auto filtered = NetworkTrafficTable::filter(store_.apps(), query, store_.connections(), store_.hostnames());
    const auto state = sort_->state();
    return NetworkTrafficTable::sorted(filtered, state.key, state.ascending);
}

std::vector<NetworkAppsView::Line> NetworkAppsView::visibleLines() const
{
    std::vector<Line> lines;
    for (const auto& row : visibleRows()) {
        lines.push_back({row, false});
        if (row.isGroup && (expanded_.count(row.id) || !query_.isEmpty()))
            for (const auto& child : row.children) lines.push_back({child, true});
    }
    return lines;
}

std::optional<NetworkTrafficRow> NetworkAppsView::selectedRow() const
{
    if (!selection_) return std::nullopt;
    for (const auto& row : visibleRows()) {
        if (row.id == *selection_) return row;
        for (const auto& child : row.children)
            if (child.id == *selection_) return child;
    }
    return std::nullopt;
}

QString NetworkAppsView::emptyMessage() const
{
    if (store_.failed()) return QStringLiteral("Zentrol couldn’t read socket information (nettop and lsof both failed).");
    if (!store_.lastUpdate()) return QStringLiteral("Reading connections…");
    if (!query_.isEmpty()) return QStringLiteral("Nothing matches “") + query_ + QStringLiteral("”.");
    return QStringLiteral("No app has network connections right now.");
}

QString NetworkAppsView::topHostText(const std::string& address) const
{
    if (const auto it = store_.hostnames().find(address); it != store_.hostnames().end()) return q(it->second);
    if (NetworkEndpoint::isLoopbackAddress(address)) return QStringLiteral("localhost");
    return q(address);
}

std::optional<QIcon> NetworkAppsView::appIcon(const NetworkTrafficRow& row) const
{
    if (!monitor_) return std::nullopt;
    if (row.isGroup) {
        for (const auto& group : monitor_->appGroups())
            if (group.id() == row.id) return IconProvider::shared().icon(group, nullptr, monitor_->desktopEntries());
        return std::nullopt;
    }
    return IconProvider::shared().icon(*monitor_, row.id);
}

QString NetworkAppsView::accessibilityLabel(const NetworkTrafficRow& row)
{
    return q(row.name) + QStringLiteral(", download ") + q(DisplayUnits::currentRateText(row.inPerSec)) +
           QStringLiteral(", upload ") + q(DisplayUnits::currentRateText(row.outPerSec)) + QStringLiteral(", ") +
           QString::number(row.connectionCount) + QStringLiteral(" connections");
}

QWidget* NetworkAppsView::table() const { return canvas_; }

void NetworkAppsView::resetState()
{
    selection_.reset();
    expanded_.clear();
    query_.clear();
    if (!search_->text().isEmpty()) search_->clear();
    reload();
}

void NetworkAppsView::setQuery(const QString& query)
{
    if (query_ == query) return;
    query_ = query;
    if (search_->text() != query) search_->setText(query);
    reload();
}

void NetworkAppsView::select(std::optional<int32_t> id)
{
    selection_ = id;
    reload();
}

void NetworkAppsView::toggleExpanded(int32_t id)
{
    if (!expanded_.erase(id)) expanded_.insert(id);
    reload();
}

void NetworkAppsView::showProcess(const NetworkTrafficRow& row)
{
    if (!monitor_ || !navigation_) return;
    std::optional<int32_t> target;
    if (row.isGroup)
        for (const auto& group : monitor_->appGroups())
            if (group.id() == row.id) {
                target = monitor_->mainPID(group);
                break;
            }
    if (!target)
        if (const auto it = monitor_->rowsByPID().find(row.id); it != monitor_->rowsByPID().end())
            target = monitor_->mainPID(it->second);
    if (!target) return;
    navigation_->setSection(ZentrolSection::processes);
    navigation_->setSelection(*target, monitor_->startTime(*target));
    navigation_->setShowInspector(true);
}

void NetworkAppsView::reload()
{
    rangeButton_->setText(QStringLiteral("Totals: ") + rangeTitle(store_.range()));
    canvas_->reload();
    const bool any = !canvas_->lines().empty();
    stack_->setCurrentIndex(any ? 0 : 1);
    message_->setText(emptyMessage());
    const auto selected = selectedRow();
    panelRule_->setVisible(selected.has_value());
    panel_->setVisible(selected.has_value());
    if (selected)
        panel_->setRow(*selected);
    else
        panel_->setShowListeners(true);  // the next panel is a new one
    QPalette palette = panelRule_->palette();
    palette.setColor(QPalette::Window, NetworkStyle::stroke(this));
    panelRule_->setPalette(palette);
}

void NetworkAppsView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), NetworkStyle::background(this));
}

}  // namespace zentrol
