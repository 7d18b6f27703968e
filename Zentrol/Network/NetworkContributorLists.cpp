#include "Zentrol/Network/NetworkContributorLists.h"

#include <QAbstractButton>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "Zentrol/Live/ProcessMonitor.h"
#include "Zentrol/Live/ZentrolNavigation.h"
#include "Zentrol/Network/NetworkStyle.h"
#include "Zentrol/Live/TimelineModel.h"
#include "core/network/NetworkNaming.h"
#include "core/status/MetricBar.h"
#include "core/system/DisplayUnits.h"
#include "core/system/ZentrolFormat.h"
#include "halvora/HalvoraButton.h"
#include "halvora/HalvoraFocusRing.h"
#include "halvora/HalvoraLabel.h"
#include "Zentrol/Views/ViewReaders.h"

namespace zentrol {
namespace {

constexpr int lineHeight = 30;

QString q(const std::string& s) { return QString::fromStdString(s); }

QString compactPair(double in, double out)
{
    return QStringLiteral("↓ ") + q(DisplayUnits::currentCompactRateText(in)) + QStringLiteral("  ↑ ") +
           q(DisplayUnits::currentCompactRateText(out));
}

HalvoraLabel* heading(const QString& text, QWidget* parent)
{
    return new HalvoraLabel(text, NetworkStyle::font(HalvoraType::Style::sectionLabel), HalvoraLabel::Tone::secondary,
                            parent);
}

HalvoraLabel* note(const QString& text, HalvoraType::Style style, QWidget* parent)
{
    auto* label = new HalvoraLabel(text, NetworkStyle::font(style), HalvoraLabel::Tone::secondary, parent);
    label->setWrapWidth(320);
    return label;
}

// A text button drawn as a link in the accent colour, underlined under the
// pointer; with `arrow`, a right arrow in a circle before the text.
class ContributorLink final : public QAbstractButton {
public:
    ContributorLink(const QString& text, HalvoraType::Style style, bool arrow, QWidget* parent)
        : QAbstractButton(parent), arrow_(arrow)
    {
        setText(text);
        setFont(NetworkStyle::font(style));
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(text);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        HalvoraFocusRing::attach(this, 3);
    }
    QSize sizeHint() const override
    {
        const QFontMetricsF m(font());
        return QSize(static_cast<int>(std::ceil(glyphWidth() + m.horizontalAdvance(text()))) + 2,
                     static_cast<int>(std::ceil(m.height())) + 4);
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor ink = NetworkStyle::accentText(this);
        if (isDown()) ink = ink.darker(125);
        const QFontMetricsF m(font());
        if (arrow_) {
            const qreal d = m.ascent() * 0.92;
            const QRectF circle(0.75, (height() - d) / 2, d, d);
            p.setPen(QPen(ink, 1.2));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(circle);
            const QPointF c = circle.center();
            const qreal a = d * 0.24;
            p.setPen(QPen(ink, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawLine(QPointF(c.x() - a, c.y()), QPointF(c.x() + a, c.y()));
            p.drawPolyline(QPolygonF({QPointF(c.x() + a * 0.1, c.y() - a), QPointF(c.x() + a, c.y()),
                                      QPointF(c.x() + a * 0.1, c.y() + a)}));
        }
        QFont f = font();
        f.setUnderline(underMouse());
        p.setFont(f);
        p.setPen(ink);
        NetworkStyle::drawText(p, QRectF(glyphWidth(), 0, width() - glyphWidth(), height()), text(),
                               Qt::AlignLeft | Qt::AlignVCenter);
    }
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }

private:
    qreal glyphWidth() const { return arrow_ ? QFontMetricsF(font()).ascent() * 0.92 + 6 : 0; }
    bool arrow_;
};

void clear(QWidget* w)
{
    // Every child goes, those of nested rows too: a row's layout owns none of them.
    delete w->layout();
    qDeleteAll(w->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
}

}  // namespace

NetworkAppsList::NetworkAppsList(int count, ProcessMonitor& monitor, TimelineModel* timeline,
                                 ZentrolNavigation& navigation, MomentProvider moment, OpenMainWindow openMainWindow,
                                 QWidget* parent)
    : QWidget(parent), count_(count), monitor_(monitor), timeline_(timeline), navigation_(navigation),
      moment_(std::move(moment)), openMainWindow_(std::move(openMainWindow))
{
    const auto changed = [this] {
        updateGeometry();
        update();
    };
    auto* live = refreshOnScreen(this, &monitor_, &ProcessMonitor::tickApplied, changed);
    connect(&monitor_, &ProcessMonitor::processNetworkChanged, live, &ShownRefresh::request);
    // The live lines need a reading at every tick while they are on screen.
    new OnScreenReader(this, [this, store = &monitor_.processNetwork()](bool onScreen) { store->setShown(this, onScreen); });
    connect(&navigation_, &ZentrolNavigation::selectionChanged, this, changed);
    if (timeline_) {
        connect(timeline_, &TimelineModel::replayDateChanged, this, changed);
        // The moment's offenders are read after its date is set.
        connect(timeline_, &TimelineModel::replayMomentChanged, this, changed);
    }
}

bool NetworkAppsList::replaying() const { return timeline_ && timeline_->isReplaying(); }

std::vector<NetworkContributorLine> NetworkAppsList::lines() const
{
    std::vector<NetworkContributorLine> out;
    if (replaying()) {
        const auto moment = moment_ ? moment_() : std::nullopt;
        auto offenders = moment ? moment->topNetwork() : std::vector<TimelineOffender>{};
        if (offenders.size() > static_cast<size_t>(count_)) offenders.resize(static_cast<size_t>(count_));
        double largest = 0;
        for (const auto& o : offenders) largest = std::max(largest, static_cast<double>(o.networkInRate + o.networkOutRate));
        if (largest <= 0) largest = 1;
        for (const auto& o : offenders) {
            NetworkContributorLine line;
            line.name = q(o.name);
            line.valueText = compactPair(o.networkInRate, o.networkOutRate);
            line.fraction = MetricBar::fraction(static_cast<double>(o.networkInRate + o.networkOutRate), largest);
            out.push_back(line);
        }
        return out;
    }
    const auto& apps = monitor_.processNetwork().apps();
    const size_t n = std::min(apps.size(), static_cast<size_t>(count_));
    double largest = 0;
    for (size_t i = 0; i < n; ++i) largest = std::max(largest, apps[i].totalPerSec());
    if (largest <= 0) largest = 1;
    for (size_t i = 0; i < n; ++i) {
        const auto& app = apps[i];
        NetworkContributorLine line;
        line.id = app.id;
        std::optional<std::string> path;
        if (app.id >= 0) {
            const auto it = monitor_.rowsByPID().find(app.id);
            line.enabled = it != monitor_.rowsByPID().end();
            if (line.enabled) path = it->second.sample.path;
            line.name = q(NetworkNaming::displayName(app.name, path));
        } else {
            const auto& groups = monitor_.appGroups();
            line.enabled = std::any_of(groups.begin(), groups.end(), [&](const ProcessRow& r) { return r.id() == app.id; });
            line.name = q(app.name);
        }
        line.valueText = compactPair(app.inPerSec, app.outPerSec);
        line.fraction = MetricBar::fraction(app.totalPerSec(), largest);
        line.highlighted = navigation_.selection() == app.id;
        line.toolTip = line.name + QStringLiteral(": received ") + q(DisplayUnits::currentRateText(app.inPerSec)) +
                       QStringLiteral(", sent ") + q(DisplayUnits::currentRateText(app.outPerSec));
        out.push_back(line);
    }
    return out;
}

std::optional<QString> NetworkAppsList::message() const
{
    if (!lines().empty()) return std::nullopt;
    if (replaying()) return QStringLiteral("No network use was recorded near this moment.");
    if (!monitor_.processNetwork().lastReading()) return QStringLiteral("Measuring…");
    return QStringLiteral("No app is using the network.");
}

void NetworkAppsList::openInProcesses(int32_t id)
{
    const ProcessRow* row = nullptr;
    if (id >= 0) {
        if (const auto it = monitor_.rowsByPID().find(id); it != monitor_.rowsByPID().end()) row = &it->second;
    } else {
        for (const auto& group : monitor_.appGroups())
            if (group.id() == id) {
                row = &group;
                break;
            }
    }
    if (!row) {
        if (openMainWindow_) openMainWindow_();
        return;
    }
    navigation_.setSection(ZentrolSection::processes);
    const int32_t main = monitor_.mainPID(*row);
    navigation_.setSelection(main, monitor_.startTime(main));
    navigation_.setShowInspector(true);
    if (openMainWindow_) openMainWindow_();
}

QSize NetworkAppsList::sizeHint() const
{
    const auto n = lines().size();
    return QSize(280, n ? static_cast<int>(n) * lineHeight : 22);
}

QSize NetworkAppsList::minimumSizeHint() const { return QSize(120, sizeHint().height()); }

int NetworkAppsList::lineAt(QPoint pos) const
{
    const int index = pos.y() / lineHeight;
    return index >= 0 && index < static_cast<int>(lines().size()) ? index : -1;
}

void NetworkAppsList::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    if (const auto text = message()) {
        p.setFont(NetworkStyle::font(HalvoraType::Style::callout));
        p.setPen(NetworkStyle::textSecondary(this));
        NetworkStyle::drawText(p, QRectF(0, 0, width(), 22), *text, Qt::AlignLeft);
        return;
    }
    const auto all = lines();
    for (size_t i = 0; i < all.size(); ++i) {
        const auto& line = all[i];
        const QRectF band(0, static_cast<qreal>(i) * lineHeight, width(), lineHeight);
        if (line.highlighted) {
            QColor fill = NetworkStyle::accent(this);
            fill.setAlphaF(0.14);
            p.setPen(Qt::NoPen);
            p.setBrush(fill);
            p.drawRoundedRect(band.adjusted(0, 0, 0, -1), 5, 5);
        }
        // Inset so the selected row's fill frames its text and bar.
        const QRectF r = band.adjusted(6, 2, -6, 0);
        const QFont value = NetworkStyle::tabular(HalvoraType::Style::footnote);
        const qreal valueWidth = QFontMetricsF(value).horizontalAdvance(line.valueText) + 2;
        p.setFont(NetworkStyle::font(HalvoraType::Style::callout));
        p.setPen(NetworkStyle::text(this));
        NetworkStyle::drawText(p, QRectF(r.left(), r.top(), r.width() - valueWidth - 8, 20), line.name, Qt::AlignLeft);
        p.setFont(value);
        p.setPen(NetworkStyle::textSecondary(this));
        NetworkStyle::drawText(p, QRectF(r.right() - valueWidth, r.top(), valueWidth, 20), line.valueText,
                               Qt::AlignRight);
        const QRectF track(r.left(), r.top() + 21, r.width(), 4);
        QColor trackColor = NetworkStyle::stroke(this);
        p.setPen(Qt::NoPen);
        p.setBrush(trackColor);
        p.drawRoundedRect(track, 2, 2);
        p.setBrush(NetworkStyle::accent(this));
        p.drawRoundedRect(QRectF(track.left(), track.top(), track.width() * line.fraction, track.height()), 2, 2);
    }
}

void NetworkAppsList::mouseReleaseEvent(QMouseEvent* event)
{
    if (replaying()) return;
    const int index = lineAt(event->position().toPoint());
    if (index < 0) return;
    const auto line = lines()[static_cast<size_t>(index)];
    if (line.enabled) openInProcesses(line.id);
}

bool NetworkAppsList::event(QEvent* e)
{
    if (e->type() == QEvent::ToolTip && !replaying()) {
        auto* help = static_cast<QHelpEvent*>(e);
        const int index = lineAt(help->pos());
        if (index >= 0) QToolTip::showText(help->globalPos(), lines()[static_cast<size_t>(index)].toolTip, this);
        else QToolTip::hideText();
        return true;
    }
    return QWidget::event(e);
}

NetworkTileContributors::NetworkTileContributors(ProcessMonitor& monitor, TimelineModel* timeline,
                                                 ZentrolNavigation& navigation, NetworkAppsList::MomentProvider moment,
                                                 QWidget* parent)
    : QWidget(parent), monitor_(monitor), timeline_(timeline), navigation_(navigation), moment_(std::move(moment))
{
    connect(&monitor_, &ProcessMonitor::processNetworkChanged, this, [this] { rebuild(); });
    if (timeline_) connect(timeline_, &TimelineModel::replayDateChanged, this, [this] { rebuild(); });
    rebuild();
}

void NetworkTileContributors::rebuild()
{
    clear(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    const auto availability = monitor_.processNetwork().availability();
    if (timeline_ && timeline_->isReplaying()) {
        column->addWidget(heading(QStringLiteral("Network users then"), this));
        column->addWidget(new NetworkAppsList(6, monitor_, timeline_, navigation_, moment_, {}, this));
    } else if (availability != ProcessNetworkStore::Availability::unavailable) {
        column->addWidget(heading(QStringLiteral("Apps behind this number"), this));
        column->addWidget(new NetworkAppsList(6, monitor_, timeline_, navigation_, moment_, {}, this));
        auto* link = new ContributorLink(QStringLiteral("Connections, hosts, interfaces & Traffic Inspector"),
                                         HalvoraType::Style::callout, true, this);
        link->setToolTip(QStringLiteral("Open the Network section (⌘7)"));
        connect(link, &QAbstractButton::clicked, this, [this] { navigation_.setSection(ZentrolSection::network); });
        column->addWidget(link, 0, Qt::AlignLeft);
    } else {
        column->addWidget(heading(QStringLiteral("Who is listening"), this));
        column->addWidget(note(QStringLiteral("Per-app network traffic needs a privileged helper, which Zentrol doesn’t "
                                              "install. The Ports view shows which apps accept connections."),
                               HalvoraType::Style::callout, this));
        auto* ports = new HalvoraButton(QStringLiteral("Open Ports"), HalvoraButton::Kind::quiet, this);
        auto* network = new HalvoraButton(QStringLiteral("Open Network"), HalvoraButton::Kind::quiet, this);
        connect(ports, &QAbstractButton::clicked, this, [this] { navigation_.setSection(ZentrolSection::ports); });
        connect(network, &QAbstractButton::clicked, this, [this] { navigation_.setSection(ZentrolSection::network); });
        auto* buttons = new QHBoxLayout;
        buttons->addWidget(ports);
        buttons->addWidget(network);
        buttons->addStretch(1);
        column->addLayout(buttons);
    }
}

NetworkDropdownContributors::NetworkDropdownContributors(ProcessMonitor& monitor, TimelineModel* timeline,
                                                         ZentrolNavigation& navigation,
                                                         NetworkAppsList::OpenMainWindow openMainWindow,
                                                         NetworkAppsList::MomentProvider moment, QWidget* parent)
    : QWidget(parent), monitor_(monitor), timeline_(timeline), navigation_(navigation),
      openMainWindow_(std::move(openMainWindow)), moment_(std::move(moment))
{
    connect(&monitor_, &ProcessMonitor::processNetworkChanged, this, [this] { rebuild(); });
    rebuild();
}

void NetworkDropdownContributors::rebuild()
{
    clear(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    if (monitor_.processNetwork().availability() == ProcessNetworkStore::Availability::unavailable) {
        column->addWidget(note(QStringLiteral("Per-app traffic needs admin rights."), HalvoraType::Style::subheadline, this));
        auto* ports = new ContributorLink(QStringLiteral("Show Listening Ports"), HalvoraType::Style::subheadline, false,
                                          this);
        connect(ports, &QAbstractButton::clicked, this, [this] {
            navigation_.setSection(ZentrolSection::ports);
            if (openMainWindow_) openMainWindow_();
        });
        column->addWidget(ports, 0, Qt::AlignLeft);
        return;
    }
    column->addWidget(heading(QStringLiteral("Apps behind this number"), this));
    column->addWidget(new NetworkAppsList(5, monitor_, timeline_, navigation_, moment_, openMainWindow_, this));
}

InspectorNetworkTraffic::InspectorNetworkTraffic(int32_t pid, ProcessMonitor& monitor, QWidget* parent)
    : QWidget(parent), pid_(pid), monitor_(monitor)
{
    connect(&monitor_, &ProcessMonitor::processNetworkChanged, this, [this] { refresh(); });
    refresh();
}

void InspectorNetworkTraffic::setPID(int32_t pid)
{
    pid_ = pid;
    refresh();
}

std::optional<std::pair<QString, QString>> InspectorNetworkTraffic::texts() const
{
    const auto& store = monitor_.processNetwork();
    if (store.availability() != ProcessNetworkStore::Availability::available || !store.lastReading()) return std::nullopt;
    // A process whose sockets have no earlier count to compare with has no
    // rate yet.
    const auto rates = store.shownRates(pid_);
    const auto text = [&](double rate) {
        return rates ? q(DisplayUnits::currentRateText(rate)) : q(std::string(ZentrolFormat::placeholder));
    };
    return std::pair{QStringLiteral("↓ ") + text(rates ? rates->inPerSec : 0),
                     QStringLiteral("↑ ") + text(rates ? rates->outPerSec : 0)};
}

void InspectorNetworkTraffic::refresh()
{
    const auto t = texts();
    setVisible(t.has_value());
    if (t)
        setAccessibleName(QStringLiteral("Network: received ") + t->first.mid(2) + QStringLiteral(", sent ") +
                          t->second.mid(2));
    updateGeometry();
    update();
}

QSize InspectorNetworkTraffic::sizeHint() const { return QSize(240, 22); }

// The two rates side by side; the inspector's "Network" section holds them.
void InspectorNetworkTraffic::paintEvent(QPaintEvent*)
{
    const auto t = texts();
    if (!t) return;
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QFont number = NetworkStyle::tabular(HalvoraType::Style::callout, HalvoraFontWeight::semibold);
    p.setFont(number);
    p.setPen(NetworkStyle::text(this));
    const qreal first = QFontMetricsF(number).horizontalAdvance(t->first) + 2;
    NetworkStyle::drawText(p, QRectF(0, 0, first, height()), t->first, Qt::AlignLeft);
    NetworkStyle::drawText(p, QRectF(first + 14, 0, width() - first - 14, height()), t->second, Qt::AlignLeft);
}

}  // namespace zentrol
