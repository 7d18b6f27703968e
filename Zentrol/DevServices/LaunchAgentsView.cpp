#include "Zentrol/DevServices/LaunchAgentsView.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <unistd.h>

#include "Zentrol/Common/FileManagerReveal.h"
#include "Zentrol/Live/ProcessMonitor.h"
#include "Zentrol/DevServices/DevWidgets.h"
#include "Zentrol/Common/OffThread.h"
#include "Zentrol/Live/SectionContext.h"
#include "halvora/HalvoraThemed.h"
#include "halvora/HalvoraToggle.h"
#include "platform/linux/LaunchItemReader.h"
#include "Zentrol/Views/ViewReaders.h"

namespace zentrol {

using namespace dev;

namespace {

void reveal(const std::string& path) { revealInFileManager(path); }

}  // namespace

// A domain's header: title · path, and the count of rows shown. Painted on
// the background, so rows scrolling under a pinned header are hidden.
class SectionHeader : public QWidget {
public:
    SectionHeader(LaunchItemDomain domain, size_t count, QWidget* parent) : QWidget(parent), domain_(domain), count_(count)
    {
        setFixedHeight(28);
    }
    void setSection(LaunchItemDomain domain, size_t count)
    {
        domain_ = domain;
        count_ = count;
        update();
    }
    LaunchItemDomain domain() const { return domain_; }
    size_t count() const { return count_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), color(this, Token::background));
        const QString title = q(zentrol::title(domain_)) + QStringLiteral(" \u00B7 ") + q(zentrol::path(domain_));
        const QFont countFont = typeFont(HalvoraType::Style::sectionLabel, true);
        const QString count = QString::number(count_);
        const qreal cw = textWidth(countFont, count) + 2;
        p.setFont(countFont);
        p.setPen(color(this, Token::textTertiary));
        p.drawText(QRectF(width() - 4 - cw, 0, cw, height()), Qt::AlignRight | Qt::AlignVCenter, count);
        const QFont f = typeFont(HalvoraType::Style::headline);
        p.setFont(f);
        p.setPen(color(this, Token::text));
        p.drawText(QRectF(4, 0, width() - 16 - cw, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   elide(f, title, width() - 16 - cw));
    }

private:
    LaunchItemDomain domain_;
    size_t count_;
};

class PinnedSectionHeader : public SectionHeader {
public:
    using SectionHeader::SectionHeader;
};

LaunchItemRow::LaunchItemRow(LaunchItem item, bool running, bool selected, QWidget* parent)
    : QWidget(parent), item_(std::move(item)), running_(running), selected_(selected)
{
    setFixedHeight(50);
    auto* button = new SymbolButton(QStringLiteral("folder"), QStringLiteral("Reveal %1 in the file manager").arg(QString::fromStdString(item_.plistPath)), this);
    connect(button, &QAbstractButton::clicked, this, [this] { reveal(item_.plistPath); });
    reveal_ = button;
    setAccessibleName(QString::fromStdString(item_.label));
}

void LaunchItemRow::paintEvent(QPaintEvent*)
{
    reveal_->move(width() - 10 - reveal_->width(), (height() - reveal_->height()) / 2);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintCard(p, QRectF(rect()), this, 8, selected_ ? Token::elevated : Token::surface);
    if (selected_) {
        QColor ring = color(this, Token::accent);
        ring.setAlphaF(0.6);
        p.setPen(QPen(ring, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 7.5, 7.5);
    }
    const bool enabled = item_.isEnabled();
    const QColor stateColor = enabled ? normalLevel(this) : color(this, Token::textTertiary);
    paintSymbol(p, enabled ? QStringLiteral("power.circle.fill") : QStringLiteral("power.circle"), QRectF(10, 0, 22, height()),
                14, stateColor);

    // Trailing column: owner over state.
    const QFont ownerFont = typeFont(HalvoraType::Style::subheadline);
    const QFont stateFont = typeFont(HalvoraType::Style::sectionLabel);
    const QString owner = item_.owner ? QString::fromStdString(*item_.owner) : QStringLiteral("\u2014");
    const QString state = enabled ? QStringLiteral("Enabled") : QStringLiteral("Disabled");
    const qreal trailingW = std::max(textWidth(ownerFont, owner), textWidth(stateFont, state)) + 2;
    const qreal trailingRight = reveal_->x() - 10;
    p.setFont(ownerFont);
    p.setPen(color(this, Token::textTertiary));
    p.drawText(QRectF(trailingRight - trailingW, 6, trailingW, 19), Qt::AlignRight | Qt::AlignVCenter, owner);
    p.setFont(stateFont);
    p.setPen(enabled ? levelText(this, StatusLevel::normal) : stateColor);
    p.drawText(QRectF(trailingRight - trailingW, 25, trailingW, 18), Qt::AlignRight | Qt::AlignVCenter, state);

    const qreal left = 42;
    const qreal right = trailingRight - trailingW - 12;
    QStringList badges;
    if (item_.runAtLoad) badges << QStringLiteral("At load");
    if (item_.keepAlive) badges << QStringLiteral("Keep alive");
    const QFont capFont = typeFont(HalvoraType::Style::caption);
    qreal extras = running_ ? textWidth(capFont, QStringLiteral("Running")) + 6 : 0;
    for (const auto& b : badges) extras += badgeSize(b).width() + 6;
    const QFont labelFont = sizedFont(13, QFont::Medium);
    const QString label = QString::fromStdString(item_.label);
    const qreal labelW = std::min(textWidth(labelFont, label) + 2, std::max<qreal>(40, right - left - extras));
    p.setFont(labelFont);
    p.setPen(enabled ? color(this, Token::text) : color(this, Token::textSecondary));
    p.drawText(QRectF(left, 6, labelW, 19), Qt::AlignLeft | Qt::AlignVCenter, elide(labelFont, label, labelW));
    qreal x = left + labelW + 6;
    if (running_) {
        p.setFont(capFont);
        p.setPen(accentText(this));
        const qreal w = textWidth(capFont, QStringLiteral("Running")) + 1;
        p.drawText(QRectF(x, 6, w, 19), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Running"));
        x += w + 6;
    }
    for (const auto& b : badges) {
        if (x + badgeSize(b).width() > right) break;
        x += paintBadge(p, QPointF(x, 6 + (19 - badgeSize(b).height()) / 2), b, this, true, color(this, Token::textSecondary)) + 6;
    }
    const QFont mono = typeFont(HalvoraType::Style::monoSmall);
    const QString program = item_.program ? QString::fromStdString(*item_.program) : QStringLiteral("No program");
    p.setFont(mono);
    p.setPen(color(this, Token::textSecondary));
    p.drawText(QRectF(left, 26, right - left, 18), Qt::AlignLeft | Qt::AlignVCenter, elide(mono, program, right - left, Qt::ElideMiddle));
}

void LaunchItemRow::mousePressEvent(QMouseEvent*) { emit selected(); }

void LaunchItemRow::contextMenuEvent(QContextMenuEvent* event)
{
    // The list is rebuilt on every process sample, and this row with it: the
    // menu runs without a nested event loop, owns nothing of the row, and
    // keeps what its items need.
    auto* menu = new QMenu;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const LaunchItem item = item_;
    menu->addAction(QStringLiteral("Reveal in File Manager"), menu, [item] { reveal(item.plistPath); });
    menu->addAction(QStringLiteral("Copy Label"), menu,
                    [item] { QApplication::clipboard()->setText(QString::fromStdString(item.label)); });
    if (item.program)
        menu->addAction(QStringLiteral("Copy Program Path"), menu,
                        [item] { QApplication::clipboard()->setText(QString::fromStdString(*item.program)); });
    menu->popup(event->globalPos());
}

LaunchAgentsView::LaunchAgentsView(SectionContext& context, QWidget* parent)
    : LaunchAgentsView(context.monitor, [](const std::vector<LaunchItemDomain>& d, uint32_t uid) {
          return LaunchItemReader::load(d, uid);
      }, parent)
{
}

LaunchAgentsView::LaunchAgentsView(ProcessMonitor& monitor, Loader loader, QWidget* parent)
    : QWidget(parent), monitor_(monitor), loader_(std::move(loader))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* barHost = new QWidget(this);
    auto* barMargin = new QVBoxLayout(barHost);
    barMargin->setContentsMargins(12, 12, 12, 12);
    auto* card = new Card(barHost, 10);
    auto* bar = new QHBoxLayout(card);
    bar->setContentsMargins(12, 8, 12, 8);
    bar->setSpacing(10);
    auto* glass = new SymbolButton(QStringLiteral("magnifyingglass"), QString(), card);
    glass->setAttribute(Qt::WA_TransparentForMouseEvents);
    glass->setTint([](const QWidget* w) { return color(w, Token::accent); });
    query_ = new QLineEdit(card);
    query_->setPlaceholderText(QStringLiteral("Filter by label, program or path"));
    query_->setFont(typeFont(HalvoraType::Style::body));
    halvoraPlainField(query_);
    apple_ = new HalvoraToggle(QStringLiteral("Include Apple\u2019s"), card);
    apple_->setToolTip(QStringLiteral("Also list /System/Library/LaunchAgents and LaunchDaemons (several hundred)"));
    auto* reloadButton = new SymbolButton(QStringLiteral("arrow.clockwise"), QStringLiteral("Reload"), card);
    spinner_ = busySpinner(card);
    spinner_->hide();
    bar->addWidget(glass);
    bar->addWidget(query_, 1);
    bar->addWidget(apple_);
    bar->addWidget(reloadButton);
    bar->addWidget(spinner_);
    barMargin->addWidget(card);
    outer->addWidget(barHost);

    auto* scroll = new QScrollArea(this);
    scroll_ = scroll;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    list_ = new QWidget;
    listLayout_ = new QVBoxLayout(list_);
    listLayout_->setContentsMargins(12, 0, 12, 12);
    listLayout_->setSpacing(6);
    scroll->setWidget(list_);
    // setWidget turns background filling on; the view paints its own.
    list_->setAutoFillBackground(false);
    outer->addWidget(scroll, 1);
    pinned_ = new PinnedSectionHeader(LaunchItemDomain::userAgents, 0, scroll->viewport());
    pinned_->hide();
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { placePinnedHeader(); });
    connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { placePinnedHeader(); });

    auto* footer = new Text(QStringLiteral("Read-only. Enabled state comes from launchctl print-disabled; Zentrol never changes it."),
                            HalvoraType::Style::subheadline, Token::textTertiary, this);
    footer->setToolTip(footer->text());
    auto* footerRow = new QHBoxLayout;
    footerRow->setContentsMargins(14, 6, 14, 6);
    footerRow->addWidget(footer);
    outer->addLayout(footerRow);

    connect(query_, &QLineEdit::textChanged, this, [this] { rebuild(); });
    connect(apple_, &QAbstractButton::toggled, this, [this](bool on) { setIncludeApple(on); });
    connect(reloadButton, &QAbstractButton::clicked, this, [this] { reload(); });
    refreshOnScreen(this, &monitor_, &ProcessMonitor::rowsChanged, [this] { rebuild(); });
    reload();
}

void LaunchAgentsView::setQuery(const QString& query) { query_->setText(query); }

void LaunchAgentsView::setIncludeApple(bool on)
{
    if (apple_->isChecked() != on) apple_->setChecked(on);
    if (includeApple_ == on) return;
    includeApple_ = on;
    rebuild();
    reload();
}

void LaunchAgentsView::beginLoad()
{
    loading_ = true;
    spinner_->show();
}

void LaunchAgentsView::publish(std::vector<LaunchItem> items)
{
    items_ = std::move(items);
    // The first of overlapping loads to finish already ends the loading state.
    loading_ = false;
    spinner_->hide();
    rebuild();
}

void LaunchAgentsView::reload(std::function<void()> done)
{
    beginLoad();
    std::vector<LaunchItemDomain> domains;
    if (includeApple_) domains.assign(EnumCases<LaunchItemDomain>::all.begin(), EnumCases<LaunchItemDomain>::all.end());
    else domains.assign(defaultLaunchItemDomains.begin(), defaultLaunchItemDomains.end());
    runOffThread(
        this, [loader = loader_, domains, uid = static_cast<uint32_t>(getuid())] { return loader(domains, uid); },
        [this, done = std::move(done)](std::vector<LaunchItem> items) {
            publish(std::move(items));
            if (done) done();
        });
}

std::optional<LaunchItemDomain> LaunchAgentsView::pinnedSection() const
{
    if (pinned_->isHidden()) return std::nullopt;
    return pinned_->domain();
}

void LaunchAgentsView::placePinnedHeader()
{
    const int top = scroll_->verticalScrollBar()->value();
    // The section whose header has scrolled out of sight above the top edge
    // is the one under the top edge; the next header pushes it away.
    std::optional<size_t> under;
    for (size_t i = 0; i < headers_.size(); ++i)
        if (headers_[i].second->y() < top) under = i;
    if (!under) {
        pinned_->hide();
        return;
    }
    const auto& [domain, header] = headers_[*under];
    pinned_->setSection(domain, static_cast<SectionHeader*>(header)->count());
    int y = 0;
    if (*under + 1 < headers_.size()) y = std::min(0, headers_[*under + 1].second->y() - top - pinned_->height());
    pinned_->setGeometry(header->x(), y, header->width(), header->height());
    pinned_->show();
    pinned_->raise();
}

void LaunchAgentsView::rebuild()
{
    std::set<std::string> runningPaths;
    for (const auto& row : monitor_.rows())
        if (row.sample.path) runningPaths.insert(*row.sample.path);
    const std::string query = query_->text().toStdString();

    while (auto* item = listLayout_->takeAt(0)) {
        // Hidden at once: a picture taken before the deletion runs must not
        // show the old rows.
        if (auto* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    sections_.clear();
    headers_.clear();
    std::vector<LaunchItemDomain> domains;
    if (includeApple_) domains.assign(EnumCases<LaunchItemDomain>::all.begin(), EnumCases<LaunchItemDomain>::all.end());
    else domains.assign(defaultLaunchItemDomains.begin(), defaultLaunchItemDomains.end());
    for (const auto domain : domains) {
        std::vector<const LaunchItem*> shown;
        for (const auto& item : items_)
            if (item.domain == domain && item.matches(query)) shown.push_back(&item);
        if (shown.empty()) continue;
        auto* header = new SectionHeader(domain, shown.size(), list_);
        listLayout_->addWidget(header);
        headers_.emplace_back(domain, header);
        std::vector<LaunchItemRow*> rows;
        for (const auto* item : shown) {
            const bool running = item->program && runningPaths.contains(*item->program);
            auto* row = new LaunchItemRow(*item, running, selection_ == item->plistPath, list_);
            connect(row, &LaunchItemRow::selected, this, [this, path = item->plistPath] {
                selection_ = path;
                rebuild();
            });
            listLayout_->addWidget(row);
            rows.push_back(row);
        }
        sections_.emplace_back(domain, std::move(rows));
    }
    listLayout_->addStretch(1);
    // Headers take their places once the layout runs.
    QTimer::singleShot(0, this, [this] { placePinnedHeader(); });
}

void LaunchAgentsView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), color(this, Token::background));
}

}  // namespace zentrol
