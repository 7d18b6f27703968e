#include "Zentrol/DevServices/ProjectsView.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QPointer>
#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QDir>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cmath>

#include "Zentrol/Live/ProcessInsights.h"
#include "Zentrol/Live/ProcessMonitor.h"
#include "Zentrol/Live/ZentrolNavigation.h"
#include "Zentrol/DevServices/DevModels.h"
#include "Zentrol/DevServices/DevWidgets.h"
#include "Zentrol/DevServices/StopRequest.h"
#include "Zentrol/Views/HUDTheme.h"
#include "Zentrol/Views/HUDViews.h"
#include "Zentrol/Views/Localized.h"
#include "Zentrol/Views/ViewSymbol.h"
#include "Zentrol/Views/SignalConfirmation.h"
#include "Zentrol/Common/FileManagerReveal.h"
#include "Zentrol/Common/OffThread.h"
#include "Zentrol/Live/SectionContext.h"
#include "core/network/ports/DevIdleTracker.h"
#include "core/system/ZentrolFormat.h"
#include "halvora/HalvoraButton.h"
#include "platform/linux/DesktopEntries.h"
#include "zentrol/platform/ProcessIntrospection.h"
#include "Zentrol/Views/ViewReaders.h"

namespace zentrol {

using namespace dev;

namespace {

QString verb(DockerContainerAction action)
{
    switch (action) {
    case DockerContainerAction::start: return QStringLiteral("Start");
    case DockerContainerAction::stop: return QStringLiteral("Stop");
    case DockerContainerAction::restart: return QStringLiteral("Restart");
    }
    return QStringLiteral("Stop");
}

Date nowDate() { return Date::fromTimeIntervalSince1970(static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0); }

QString symbolFor(const DevProject& project)
{
    const auto kinds = project.kinds();
    if (kinds.empty()) return QStringLiteral("folder");
    switch (kinds.front()) {
    case DevServerKind::node:
    case DevServerKind::deno:
    case DevServerKind::bun: return QStringLiteral("curlybraces");
    case DevServerKind::python: return QStringLiteral("chevron.left.forwardslash.chevron.right");
    case DevServerKind::ruby: return QStringLiteral("diamond");
    case DevServerKind::java: return QStringLiteral("cup.and.saucer");
    case DevServerKind::php: return QStringLiteral("globe");
    case DevServerKind::database: return QStringLiteral("cylinder.split.1x2");
    case DevServerKind::other: return QStringLiteral("server.rack");
    default: return QStringLiteral("hammer");
    }
}

// A header line painted by hand: a symbol, a title and trailing badges.
class CardHeader : public QWidget {
public:
    CardHeader(QString symbol, QString title, QStringList badges, QString trailing, QWidget* parent)
        : QWidget(parent), symbol_(std::move(symbol)), title_(std::move(title)), badges_(std::move(badges)),
          trailing_(std::move(trailing))
    {
        setFixedHeight(26);
    }
    QSize sizeHint() const override { return {300, 26}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        qreal x = 0;
        if (!symbol_.isEmpty()) {
            paintSymbol(p, symbol_, QRectF(0, 0, 22, height()), 14, color(this, Token::accent));
            x = 28;
        }
        qreal right = width();
        for (auto it = badges_.crbegin(); it != badges_.crend(); ++it) {
            const QSizeF s = badgeSize(*it);
            right -= s.width();
            paintBadge(p, QPointF(right, (height() - s.height()) / 2), *it, this, false, color(this, Token::textSecondary));
            right -= 6;
        }
        if (!trailing_.isEmpty()) {
            const QFont f = typeFont(HalvoraType::Style::subheadline, true);
            const qreal w = textWidth(f, trailing_) + 2;
            right -= w;
            p.setFont(f);
            p.setPen(color(this, Token::textSecondary));
            p.drawText(QRectF(right, 0, w, height()), Qt::AlignRight | Qt::AlignVCenter, trailing_);
            right -= 8;
        }
        const QFont f = typeFont(HalvoraType::Style::title3);
        p.setFont(f);
        p.setPen(color(this, Token::text));
        p.drawText(QRectF(x, 0, right - x, height()), Qt::AlignLeft | Qt::AlignVCenter, elide(f, title_, right - x));
    }

private:
    QString symbol_, title_;
    QStringList badges_;
    QString trailing_;
};

// Clickable chips such as ":3000".
class Chips : public QWidget {
public:
    // One chip a port; a chip without a port is a plain note ("+2").
    struct Chip {
        QString label;
        std::optional<uint16_t> port;
    };
    Chips(std::vector<uint16_t> ports, std::function<void(uint16_t)> open, QWidget* parent)
        : Chips(chipsOf(ports), std::move(open), parent)
    {
    }
    Chips(std::vector<Chip> chips, std::function<void(uint16_t)> open, QWidget* parent)
        : QWidget(parent), chips_(std::move(chips)), open_(std::move(open))
    {
        setFixedHeight(22);
        setCursor(Qt::PointingHandCursor);
    }
    const std::vector<Chip>& chips() const { return chips_; }
    // "Show port 5432 in Ports" over a chip; nothing elsewhere.
    QString toolTipAt(QPointF pos) const
    {
        for (size_t i = 0; i < chips_.size(); ++i)
            if (chips_[i].port && chip(i).contains(pos))
                return QStringLiteral("Show port %1 in Ports").arg(*chips_[i].port);
        return {};
    }

protected:
    static std::vector<Chip> chipsOf(const std::vector<uint16_t>& ports)
    {
        std::vector<Chip> out;
        for (const auto port : ports) out.push_back({QStringLiteral(":%1").arg(port), port});
        return out;
    }
    QRectF chip(size_t i) const
    {
        const QFont f = typeFont(HalvoraType::Style::footnote, true);
        qreal x = 0;
        for (size_t k = 0; k <= i; ++k) {
            const qreal w = textWidth(f, chips_[k].label) + (chips_[k].port ? 14 : 4);
            if (k == i) return QRectF(x, 1, w, 20);
            x += w + 6;
        }
        return {};
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QFont f = typeFont(HalvoraType::Style::footnote, true);
        p.setFont(f);
        for (size_t i = 0; i < chips_.size(); ++i) {
            const QRectF r = chip(i);
            if (r.right() > width()) break;
            if (!chips_[i].port) {
                p.setPen(color(this, Token::textTertiary));
                p.drawText(r, Qt::AlignCenter, chips_[i].label);
                continue;
            }
            QColor fill = color(this, Token::accent);
            fill.setAlphaF(0.14);
            p.setPen(Qt::NoPen);
            p.setBrush(fill);
            p.drawRoundedRect(r, 10, 10);
            p.setPen(accentText(this, 0.14));
            p.drawText(r, Qt::AlignCenter, chips_[i].label);
        }
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        for (size_t i = 0; i < chips_.size(); ++i)
            if (chips_[i].port && chip(i).contains(e->position()) && open_) open_(*chips_[i].port);
    }
    bool event(QEvent* e) override
    {
        return answerToolTip(this, e, [this](QPoint pos) { return toolTipAt(pos); }) || QWidget::event(e);
    }

private:
    std::vector<Chip> chips_;
    std::function<void(uint16_t)> open_;
};

// One development server: name · pid, CPU and memory with a bar, idle tag.
class ServerRow : public QWidget {
public:
    ServerRow(DevProcess process, double maxCPU, QString idle, QWidget* parent)
        : QWidget(parent), process_(std::move(process)), maxCPU_(maxCPU), idle_(std::move(idle))
    {
        setFixedHeight(34);
        setCursor(Qt::PointingHandCursor);
        setToolTip(QStringLiteral("Show %1 (PID %2) in Processes").arg(QString::fromStdString(process_.name)).arg(process_.pid));
        stop_ = new SymbolButton(QStringLiteral("stop.circle"),
                                 QStringLiteral("Stop %1 (asks first)").arg(QString::fromStdString(process_.name)), this, 14);
    }
    SymbolButton* stopButton() const { return stop_; }
    const DevProcess& process() const { return process_; }
    std::function<void()> onShow;

    // The same server's newer figures and idle mark.
    void setFigures(DevProcess process, double maxCPU, QString idle)
    {
        if (process == process_ && maxCPU == maxCPU_ && idle == idle_) return;
        process_ = std::move(process);
        maxCPU_ = maxCPU;
        idle_ = std::move(idle);
        update();
    }

    QString valueText() const
    {
        return QString::fromStdString(ZentrolFormat::cpuPercent(process_.cpuPercent)) + QStringLiteral("%  ") +
               QString::fromStdString(ZentrolFormat::bytes(process_.memoryBytes));
    }
    double fraction() const
    {
        const double v = process_.cpuPercent.value_or(0);
        if (v <= 0 || maxCPU_ <= 0) return 0;
        return std::max(0.02, std::min(1.0, std::sqrt(v / maxCPU_)));
    }

protected:
    void resizeEvent(QResizeEvent*) override { stop_->move(width() - stop_->width(), (height() - stop_->height()) / 2); }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton && onShow) onShow();
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        qreal right = stop_->x() - 6;
        if (!idle_.isEmpty()) {
            const QSizeF s = badgeSize(idle_);
            right -= s.width();
            paintBadge(p, QPointF(right, 3), idle_, this, true, color(this, Token::textSecondary));
            right -= 6;
        }
        const QFont nameFont = typeFont(HalvoraType::Style::subheadline);
        const QFont valueFont = typeFont(HalvoraType::Style::subheadline, true);
        const QString value = valueText();
        const qreal valueW = textWidth(valueFont, value) + 2;
        p.setFont(valueFont);
        p.setPen(color(this, Token::textSecondary));
        HUDTheme::drawText(p, QRectF(right - valueW, 0, valueW, 22), Qt::AlignRight | Qt::AlignVCenter, value);
        const QString name = QString::fromStdString(process_.name) + QStringLiteral("  \u00B7  ") + QString::number(process_.pid);
        p.setFont(nameFont);
        p.setPen(color(this, Token::text));
        p.drawText(QRectF(0, 0, right - valueW - 8, 22), Qt::AlignLeft | Qt::AlignVCenter,
                   elide(nameFont, name, right - valueW - 8));
        const QRectF track(0, 25, right, 4);
        QColor t = color(this, Token::text);
        t.setAlphaF(0.08);
        p.setPen(Qt::NoPen);
        p.setBrush(t);
        p.drawRoundedRect(track, 2, 2);
        if (fraction() > 0) {
            p.setBrush(color(this, Token::accent));
            p.drawRoundedRect(QRectF(track.left(), track.top(), track.width() * fraction(), track.height()), 2, 2);
        }
    }

private:
    DevProcess process_;
    double maxCPU_;
    QString idle_;
    SymbolButton* stop_;
};

// What a project's card lists, as far as its rows go: a card is made anew
// only when this changes.
std::string cardKey(const DevProject& project)
{
    std::string key = project.name + '\x1f' + project.root;
    for (const auto kind : project.kinds()) key.append("\x1f").append(rawValue(kind));
    for (const uint16_t port : project.ports()) key.append("\x1f:").append(std::to_string(port));
    for (const auto& p : project.processes) {
        key.append("\x1e").append(std::to_string(p.pid)).append("\x1f").append(p.name);
        if (p.startTime) key.append("\x1f").append(std::to_string(p.startTime->timeIntervalSince1970()));
    }
    return key;
}

// The busiest server's CPU, which the bars of a card are drawn against.
double busiest(const DevProject& project)
{
    double maxCPU = 0;
    for (const auto& p : project.processes)
        if (p.cpuPercent) maxCPU = std::max(maxCPU, *p.cpuPercent);
    return maxCPU > 0 ? maxCPU : 1;
}

QString idleLabel(const ProcessMonitor& monitor, int32_t pid)
{
    const Date now = monitor.lastUpdated().value_or(nowDate());
    const auto state = monitor.insights().devIdle().state(pid, monitor.row(pid), now);
    const auto label = state.label(now);
    return label ? QString::fromStdString(*label) : QString();
}

// A card that says why there is nothing to list: a symbol beside a title
// and a caption.
Card* statePanel(QWidget* parent, const QString& symbol, Text** title, Text** caption)
{
    auto* panel = new Card(parent, 12);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    auto* glyph = new SymbolButton(symbol, QString(), panel, 20);
    glyph->setObjectName("glyph");
    glyph->setFixedSize(28, 28);
    glyph->setFocusPolicy(Qt::NoFocus);
    glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
    glyph->setTint([](const QWidget* w) {
        QColor c = color(w, Token::accent);
        c.setAlphaF(0.8f);
        return c;
    });
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    *title = new Text(QString(), HalvoraType::Style::headline, Token::text, panel);
    *caption = new Text(QString(), HalvoraType::Style::subheadline, Token::textSecondary, panel);
    texts->addWidget(*title);
    texts->addWidget(*caption);
    row->addWidget(glyph, 0, Qt::AlignVCenter);
    row->addLayout(texts, 1);
    return panel;
}

// The idle capsule of a sheet row; nothing at all for an active server.
class IdleBadge : public QWidget {
public:
    IdleBadge(QString text, QWidget* parent) : QWidget(parent), text_(std::move(text))
    {
        setToolTip(QStringLiteral("No meaningful CPU or disk activity. Background checks are a minute apart, so this "
                                  "is approximate while the window is closed."));
        setVisible(!text_.isEmpty());
    }
    QSize sizeHint() const override { return text_.isEmpty() ? QSize() : badgeSize(text_).toSize() + QSize(1, 1); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QSizeF s = badgeSize(text_);
        paintBadge(p, QPointF(0, (height() - s.height()) / 2), text_, this, true, color(this, Token::textSecondary));
    }

private:
    QString text_;
};

// A project's folder as a link: pressing it shows the folder in the file
// manager.
class FolderLink : public QAbstractButton {
public:
    FolderLink(const QString& text, QWidget* parent) : QAbstractButton(parent)
    {
        setText(text);
        setObjectName(QStringLiteral("projectFolder"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setToolTip(QStringLiteral("Reveal in File Manager"));
        setAccessibleName(text);
        setFixedHeight(18);
        setMouseTracking(true);
    }
    QSize sizeHint() const override
    {
        return {static_cast<int>(textWidth(typeFont(HalvoraType::Style::monoSmall), text())) + 2, 18};
    }
    QSize minimumSizeHint() const override { return {40, 18}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QFont f = typeFont(HalvoraType::Style::monoSmall);
        f.setUnderline(underMouse() || hasFocus());
        p.setFont(f);
        p.setPen(accentText(this));
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, elide(f, text(), width(), Qt::ElideMiddle));
    }
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }
};

}  // namespace

std::string PendingDockerAction::id() const { return container.id + std::string(rawValue(action)); }

// ---- container rows -------------------------------------------------------

namespace {

// The row's main line and its ports line, inside 2 points above and below.
constexpr int rowInset = 2, mainLine = 40, portsLine = 20, linesGap = 4;
constexpr int lineMargin = 8, markFrame = 10, namesLeft = lineMargin + markFrame + 8, actionsFrame = 22;

QString capitalized(std::string_view word)
{
    QString text = q(word);
    if (!text.isEmpty()) text[0] = text[0].toUpper();
    return text;
}

QFont rowNameFont() { return specFont(13, HalvoraFontWeight::medium, 18); }

}  // namespace

DockerContainerRow::DockerContainerRow(const DockerContainer& container, QWidget* parent)
    : QWidget(parent), container_(container)
{
    auto* menu = new SymbolButton(QStringLiteral("ellipsis.circle"), QString(), this, 13);
    menu->setTint([](const QWidget* w) { return color(w, Token::textSecondary); });
    connect(menu, &QAbstractButton::clicked, this, [this, menu] {
        QMenu* m = buildMenu(this);
        m->setAttribute(Qt::WA_DeleteOnClose);
        m->popup(menu->mapToGlobal(QPoint(0, menu->height())));
    });
    menu_ = menu;
    spinner_ = busySpinner(this);
    setContainer(container, std::nullopt, false);
}

QMenu* DockerContainerRow::buildMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    // A refresh under the open menu updates the row; the menu keeps the
    // container it opened on.
    const DockerContainer shown = container_;
    const auto add = [this, menu, shown](const QString& title, DockerContainerAction act) {
        connect(menu->addAction(title), &QAction::triggered, this, [this, act, shown] { emit action(act, shown); });
    };
    switch (container_.state) {
    case DockerContainerState::running:
    case DockerContainerState::restarting:
        add(QStringLiteral("Stop\u2026"), DockerContainerAction::stop);
        add(QStringLiteral("Restart\u2026"), DockerContainerAction::restart);
        break;
    case DockerContainerState::paused: break;
    default: add(QStringLiteral("Start"), DockerContainerAction::start); break;
    }
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("Copy Container ID")), &QAction::triggered, this, [id = shown.id] {
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(QString::fromStdString(id));
    });
    return menu;
}

QStringList DockerContainerRow::menuTitles()
{
    std::unique_ptr<QMenu> menu(buildMenu(nullptr));
    QStringList titles;
    for (QAction* a : menu->actions()) titles << a->text();
    return titles;
}

void DockerContainerRow::trigger(const QString& title)
{
    std::unique_ptr<QMenu> menu(buildMenu(nullptr));
    for (QAction* a : menu->actions())
        if (a->text() == title) a->trigger();
}

QString DockerContainerRow::displayName() const
{
    return QString::fromStdString(container_.composeService.value_or(container_.name));
}

void DockerContainerRow::setContainer(const DockerContainer& container, const std::optional<DockerContainerStats>& stats,
                                bool busy)
{
    container_ = container;
    stats_ = stats;
    busy_ = busy;
    menu_->setVisible(!busy);
    menu_->setToolTip(QStringLiteral("Start, stop or restart ") + displayName());
    menu_->setAccessibleName(QStringLiteral("Actions for ") + displayName());
    spinner_->setVisible(busy);

    std::vector<Chips::Chip> chips;
    const auto published = container.publishedPorts();
    for (size_t i = 0; i < published.size() && i < 4; ++i)
        chips.push_back({QString::fromStdString(published[i].label()), published[i].publicPort});
    if (published.size() > 4) chips.push_back({QStringLiteral("+%1").arg(published.size() - 4), std::nullopt});
    // Later: a chip's own click may have led here.
    if (ports_) {
        ports_->hide();
        ports_->deleteLater();
    }
    ports_ = nullptr;
    if (!chips.empty()) {
        ports_ = new Chips(std::move(chips), [this](uint16_t port) { showPort(port); }, this);
        ports_->show();
    }
    setFixedHeight(rowInset + mainLine + (ports_ ? linesGap + portsLine : 0) + rowInset);
    setAccessibleName(accessibilitySummary());
    placeActions();
    QWidget::update();
}

QString DockerContainerRow::memorySizeText(uint64_t bytes)
{
    const double mb = static_cast<double>(bytes) / 1048576.0;
    if (mb < 1024) return QStringLiteral("%1 MB").arg(std::llround(mb));
    const double gb = mb / 1024;
    if (gb < 10) return QString::asprintf("%.1f GB", gb);
    return QStringLiteral("%1 GB").arg(std::llround(gb));
}

std::optional<double> DockerContainerRow::memoryFraction() const
{
    if (!stats_ || !stats_->memoryUsed || !stats_->memoryLimit || *stats_->memoryLimit == 0) return std::nullopt;
    return static_cast<double>(*stats_->memoryUsed) / static_cast<double>(*stats_->memoryLimit);
}

QStringList DockerContainerRow::portChips() const
{
    QStringList out;
    if (ports_)
        for (const auto& chip : static_cast<Chips*>(ports_)->chips()) out << chip.label;
    return out;
}

QString DockerContainerRow::memoryText() const
{
    if (!stats_ || !stats_->memoryUsed)
        return QString::fromUtf8(ZentrolFormat::placeholder.data(), ZentrolFormat::placeholder.size());
    QString memory = memorySizeText(*stats_->memoryUsed);
    if (stats_->memoryLimit) memory += QStringLiteral(" / ") + memorySizeText(*stats_->memoryLimit);
    return memory;
}

QString DockerContainerRow::figuresText() const
{
    // Figures belong to running containers; a missing reading shows the placeholder.
    if (container_.state != DockerContainerState::running) return {};
    const QString cpu = QString::fromStdString(ZentrolFormat::cpuPercent(stats_ ? stats_->cpuPercent : std::nullopt));
    return cpu + QStringLiteral("%  ") + memoryText();
}

QString DockerContainerRow::accessibilitySummary() const
{
    QStringList parts{displayName(), QString::fromStdString(container_.statusText()),
                      QString::fromStdString(container_.shortImage())};
    if (container_.state == DockerContainerState::running) {
        parts << QStringLiteral("CPU ") +
                     QString::fromStdString(ZentrolFormat::cpuPercent(stats_ ? stats_->cpuPercent : std::nullopt)) +
                     QStringLiteral(" percent");
        parts << QStringLiteral("memory ") + memoryText();
    }
    return localized(parts.join(QStringLiteral(", ")).toStdString());
}

QString DockerContainerRow::stateMarkSymbol() const
{
    if (isRunningOrRestarting(container_.state))
        return container_.health() == DockerHealth::unhealthy ? QStringLiteral("status.elevated")
                                                              : QStringLiteral("status.normal");
    return container_.state == DockerContainerState::paused ? QStringLiteral("pause.fill") : QStringLiteral("circle");
}

QString DockerContainerRow::stateMarkToolTip() const
{
    if (container_.health() == DockerHealth::unhealthy) return localized("Unhealthy");
    return localized(capitalized(rawValue(container_.state)).toStdString());
}

QRect DockerContainerRow::stateMarkRect() const { return QRect(lineMargin, rowInset, markFrame, mainLine); }

bool DockerContainerRow::titleIsSecondary() const { return !isRunningOrRestarting(container_.state); }

qreal DockerContainerRow::figuresWidth() const
{
    if (container_.state != DockerContainerState::running) return 0;
    const HUDTheme theme = HUDTheme::of(this);
    const QString cpu = QString::fromStdString(ZentrolFormat::cpuPercent(stats_ ? stats_->cpuPercent : std::nullopt)) +
                        QStringLiteral("%");
    return std::max(textWidth(theme.numberFont(HalvoraType::Style::callout, HalvoraFontWeight::medium), cpu),
                    textWidth(theme.numberFont(HalvoraType::Style::subheadline), memoryText())) +
           2;
}

QRectF DockerContainerRow::nameRect() const
{
    const qreal figures = figuresWidth();
    const qreal right = width() - lineMargin - actionsFrame - 8 - (figures > 0 ? figures + 8 : 0);
    const qreal top = rowInset + (mainLine - 33) / 2.0;
    return QRectF(namesLeft, top, std::max<qreal>(0, right - namesLeft), 18);
}

QRectF DockerContainerRow::summaryRect() const
{
    const QRectF name = nameRect();
    return QRectF(name.left(), name.bottom() + 1, name.width(), 14);
}

QString DockerContainerRow::toolTipAt(QPoint pos) const
{
    if (stateMarkRect().contains(pos)) return stateMarkToolTip();
    if (nameRect().contains(pos)) return QString::fromStdString(container_.name);
    if (summaryRect().contains(pos)) return QString::fromStdString(container_.image + "\n" + container_.status);
    if (ports_ && ports_->geometry().contains(pos))
        return static_cast<Chips*>(ports_)->toolTipAt(QPointF(pos - ports_->geometry().topLeft()));
    return {};
}

bool DockerContainerRow::event(QEvent* e)
{
    return answerToolTip(this, e, [this](QPoint pos) { return toolTipAt(pos); }) || QWidget::event(e);
}

void DockerContainerRow::resizeEvent(QResizeEvent*) { placeActions(); }

void DockerContainerRow::placeActions()
{
    if (ports_) ports_->setGeometry(namesLeft, rowInset + mainLine + linesGap, std::max(0, width() - namesLeft), portsLine);
    // Menu and spinner share one slot, so the figures keep their place.
    const int slotLeft = width() - lineMargin - actionsFrame;
    for (QWidget* w : {menu_, spinner_}) {
        const QSize s = w->sizeHint();
        w->setGeometry(slotLeft + (actionsFrame - s.width()) / 2, rowInset + (mainLine - s.height()) / 2, s.width(),
                       s.height());
    }
}

void DockerContainerRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const HUDTheme theme = HUDTheme::of(this);
    const bool running = container_.state == DockerContainerState::running;
    // Memory against the limit: a bar behind the main line, tinted by level.
    const std::optional<double> fraction = memoryFraction();
    StatusLevel level = StatusLevel::normal;
    if (fraction && *fraction >= 0.9)
        level = StatusLevel::critical;
    else if (fraction && *fraction >= 0.75)
        level = StatusLevel::elevated;
    const QColor tint = level == StatusLevel::normal ? theme.accent() : theme.levelColor(level);
    if (fraction && running) {
        QColor fill = tint;
        fill.setAlphaF(theme.dark ? 0.20f : 0.16f);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(0, rowInset, width() * std::clamp(*fraction, 0.0, 1.0), mainLine), 4, 4);
    }

    // The state mark.
    const QRectF mark = stateMarkRect();
    const QString symbol = stateMarkSymbol();
    if (symbol.startsWith(QStringLiteral("status.")))
        HUDStatusMark::paint(p, mark, symbol == QStringLiteral("status.elevated") ? StatusLevel::elevated : StatusLevel::normal,
                             8, theme);
    else
        ViewSymbol::paint(p, symbol, mark, 7, theme.textTertiary(), true);

    // Names: the display name over the status and the short image.
    const QRectF name = nameRect();
    const QFont nameFont = rowNameFont();
    p.setFont(nameFont);
    p.setPen(titleIsSecondary() ? theme.textSecondary() : theme.text());
    p.drawText(name, Qt::AlignLeft | Qt::AlignVCenter, elide(nameFont, displayName(), name.width()));
    const QFont summaryFont = typeFont(HalvoraType::Style::subheadline);
    const QString summary = QString::fromStdString(container_.statusText()) + QStringLiteral(" \u00B7 ") +
                            QString::fromStdString(container_.shortImage());
    p.setFont(summaryFont);
    p.setPen(theme.textSecondary());
    p.drawText(summaryRect(), Qt::AlignLeft | Qt::AlignVCenter, elide(summaryFont, summary, name.width()));

    // Figures of a running container: CPU over memory, at the trailing edge.
    if (running) {
        const qreal w = figuresWidth();
        const qreal right = width() - lineMargin - actionsFrame - 8;
        const QRectF cpuRect(right - w, name.top(), w, 18);
        const QRectF memoryRect(right - w, cpuRect.bottom() + 1, w, 14);
        p.setFont(theme.numberFont(HalvoraType::Style::callout, HalvoraFontWeight::medium));
        p.setPen(theme.text());
        HUDTheme::drawText(p, cpuRect, Qt::AlignRight | Qt::AlignVCenter,
                           QString::fromStdString(ZentrolFormat::cpuPercent(stats_ ? stats_->cpuPercent : std::nullopt)) +
                               QStringLiteral("%"));
        p.setFont(theme.numberFont(HalvoraType::Style::subheadline));
        p.setPen(level == StatusLevel::normal ? theme.textSecondary() : theme.levelColor(level));
        HUDTheme::drawText(p, memoryRect, Qt::AlignRight | Qt::AlignVCenter, memoryText());
    }
}

// ---- containers section ---------------------------------------------------

DockerContainersSection::DockerContainersSection(DockerMonitor& monitor, QWidget* parent)
    : QWidget(parent), monitor_(monitor)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(4, 0, 4, 0);
    header->setSpacing(8);
    header->addWidget(heading(QStringLiteral("Containers"), this));
    engine_ = new Text(QString(), HalvoraType::Style::subheadline, Token::textTertiary, this);
    header->addWidget(engine_);
    header->addStretch(1);
    count_ = new Text(QString(), HalvoraType::Style::subheadline, Token::textSecondary, this);
    count_->setFont(typeFont(HalvoraType::Style::subheadline, true));
    header->addWidget(count_);
    layout->addLayout(header);

    panel_ = statePanel(this, QStringLiteral("shippingbox"), &panelTitle_, &panelCaption_);
    auto* openApp = new HalvoraButton(QString(), HalvoraButton::Kind::quiet, panel_);
    openApp->hide();
    connect(openApp, &QAbstractButton::clicked, this, [this] {
        if (!appExecutable_.empty()) QProcess::startDetached(QString::fromStdString(appExecutable_), {});
    });
    static_cast<QHBoxLayout*>(panel_->layout())->addSpacing(8);
    panel_->layout()->addWidget(openApp);
    openApp_ = openApp;
    layout->addWidget(panel_);

    auto* grid = new CardGrid(this);
    grid_ = grid;
    gridLayout_ = nullptr;
    layout->addWidget(grid_);
    connect(&monitor_, &DockerMonitor::changed, this, &DockerContainersSection::rebuild);
    rebuild();
}

void DockerContainersSection::setApplications(const DesktopEntries* applications)
{
    applications_ = applications;
    rebuild();
}

const DesktopEntries& DockerContainersSection::applications() const
{
    if (applications_) return *applications_;
    static const DesktopEntries installed = DesktopEntries::forThisUser();
    return installed;
}

QString DockerContainersSection::engineName() const
{
    const auto& a = monitor_.availability();
    return a.candidate ? QString::fromStdString(a.candidate->engine) : QString();
}

QString DockerContainersSection::headerCount() const
{
    const auto& a = monitor_.availability();
    if (a.kind != DockerAvailability::Kind::running || monitor_.containers().empty()) return {};
    int running = 0;
    for (const auto& c : monitor_.containers()) running += isRunningOrRestarting(c.state) ? 1 : 0;
    return QStringLiteral("%1 of %2 running").arg(running).arg(monitor_.containers().size());
}

QString DockerContainersSection::panelTitle() const { return panel_->isHidden() ? QString() : panelTitle_->text(); }
QString DockerContainersSection::panelCaption() const { return panel_->isHidden() ? QString() : panelCaption_->text(); }

std::vector<DockerContainerRow*> DockerContainersSection::rows() const
{
    std::vector<DockerContainerRow*> all;
    for (auto* card : cards_)
        for (auto* row : card->findChildren<DockerContainerRow*>()) all.push_back(row);
    return all;
}

void DockerContainersSection::rebuild()
{
    const auto& a = monitor_.availability();
    engine_->setText(engineName());
    count_->setText(headerCount());
    QString title, caption, symbol = QStringLiteral("shippingbox");
    using K = DockerAvailability::Kind;
    if (a.kind == K::notRunning) {
        title = QStringLiteral("Docker Isn\u2019t Running");
        caption = QStringLiteral("Start %1 to see your containers here.").arg(engineName());
    } else if (a.kind == K::running && monitor_.containers().empty()) {
        title = QStringLiteral("No Containers");
        caption = QStringLiteral("Containers you run in %1 show up here.").arg(engineName());
    } else if (a.kind == K::failed) {
        title = QStringLiteral("Couldn\u2019t Read Containers");
        caption = QString::fromStdString(a.sentence);
        symbol = QStringLiteral("exclamationmark.triangle");
    }
    // The engine's application, when it names one and it is installed here.
    appExecutable_.clear();
    if (a.kind == K::notRunning && a.candidate && a.candidate->appBundleID)
        if (const DesktopEntry* app = applications().forBundleIdentifier(*a.candidate->appBundleID); app && app->executable)
            appExecutable_ = *app->executable;
    openApp_->setText(QStringLiteral("Open ") + engineName());
    openApp_->setVisible(!appExecutable_.empty());
    panel_->setVisible(!title.isEmpty());
    panelTitle_->setText(title);
    panelCaption_->setText(caption);
    panelCaption_->setWrapWidth(10000);
    panel_->findChild<SymbolButton*>("glyph")->setSymbol(symbol);

    const bool showCards = a.kind == K::running && !monitor_.containers().empty();
    // Reuse rows by container id so busy marks and hover survive polls.
    std::map<std::string, DockerContainerRow*> old;
    for (auto* row : rows()) {
        old[row->container().id] = row;
        row->setParent(nullptr);
    }
    for (auto* card : cards_) {
        card->hide();
        card->deleteLater();
    }
    cards_.clear();
    if (showCards) {
        for (const auto& project : DockerGrouping::projects(monitor_.containers())) {
            auto* card = new Card(nullptr, 12);
            auto* v = new QVBoxLayout(card);
            v->setContentsMargins(12, 10, 12, 10);
            v->setSpacing(4);
            // A card shows no totals; a Compose project says so in a badge.
            const bool compose = project.name.has_value();
            auto* header = new CardHeader(compose ? QStringLiteral("square.stack.3d.up") : QStringLiteral("shippingbox"),
                                          QString::fromStdString(project.title()),
                                          compose ? QStringList{QStringLiteral("Compose")} : QStringList{}, QString(), card);
            if (compose) header->setToolTip(QStringLiteral("Started together by Docker Compose"));
            v->addWidget(header);
            for (const auto& c : project.containers) {
                DockerContainerRow* row = nullptr;
                if (auto it = old.find(c.id); it != old.end()) {
                    row = it->second;
                    old.erase(it);
                } else {
                    row = new DockerContainerRow(c);
                    row->setShowPort([this](uint16_t port) {
                        if (showPort_) showPort_(port);
                    });
                    connect(row, &DockerContainerRow::action, this,
                            [this](DockerContainerAction act, const DockerContainer& shown) { handle(act, shown); });
                }
                const auto stats = monitor_.stats().find(c.id);
                row->setContainer(c, stats == monitor_.stats().end() ? std::nullopt : std::optional(stats->second),
                            monitor_.isBusy(c.id));
                v->addWidget(row);
                row->show();
            }
            cards_.push_back(card);
        }
    }
    for (auto& [id, row] : old) delete row;
    static_cast<CardGrid*>(grid_)->setCards(cards_);
    grid_->setVisible(showCards);
}

QString DockerContainersSection::confirmationTitle(const PendingDockerAction& pending)
{
    const std::string name = pending.container.composeService.value_or(pending.container.name);
    return verb(pending.action) + QStringLiteral(" ") + QString::fromStdString(name) + QStringLiteral("?");
}

QString DockerContainersSection::confirmationMessage(const PendingDockerAction& pending)
{
    switch (pending.action) {
    case DockerContainerAction::stop:
        return QStringLiteral("Docker asks the container to stop, then ends it after 10 seconds. Its data is kept.");
    case DockerContainerAction::restart:
        return QStringLiteral("Docker stops the container and starts it again. Open connections drop.");
    case DockerContainerAction::start: return {};
    }
    return {};
}

ConfirmationAlert* DockerContainersSection::confirmation() const { return confirmation_; }

QString DockerContainersSection::errorTitle() const
{
    return QStringLiteral("Couldn\u2019t %1 Container").arg(verb(lastAction_));
}

void DockerContainersSection::handle(DockerContainerAction action, const DockerContainer& container)
{
    if (action == DockerContainerAction::start) {
        lastAction_ = action;
        run({action, container});
        return;
    }
    pending_ = PendingDockerAction{action, container};
    if (confirmation_) confirmation_->close();
    // The one action the user chose: Return may take it.
    auto* box = new ConfirmationAlert(confirmationTitle(*pending_), confirmationMessage(*pending_),
                                      {{QStringLiteral("Cancel"), false, {}},
                                       {verb(action), true, [this] { confirm(); }}},
                                      this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    confirmation_ = box;
    box->open();
}

void DockerContainersSection::confirm()
{
    if (!pending_) return;
    const PendingDockerAction pending = *pending_;
    pending_.reset();
    if (confirmation_) confirmation_->close();
    lastAction_ = pending.action;
    run(pending);
}

void DockerContainersSection::run(const PendingDockerAction& pending)
{
    QPointer<DockerContainersSection> self(this);
    monitor_.perform(pending.action, pending.container, [self](std::optional<std::string> failure) {
        if (!self || !failure) return;
        self->errorMessage_ = failure;
        ConfirmationAlert::openNotice(self->errorTitle(), QString::fromStdString(*failure), self);
    });
}

// ---- idle stop sheet ------------------------------------------------------

IdleStopSheet::IdleStopSheet(std::vector<DevProcess> candidates, std::vector<DevProject> projects,
                             std::map<int32_t, LiveProcessIdentity> identities, uint32_t uid, int32_t ownPID,
                             QWidget* parent, std::map<int32_t, QString> idleLabels)
    : QDialog(parent), candidates_(std::move(candidates)), projects_(std::move(projects)),
      identities_(std::move(identities)), uid_(uid), ownPID_(ownPID), idleLabels_(std::move(idleLabels))
{
    setWindowTitle(QStringLiteral("Stop idle dev servers"));
    setMinimumSize(440, 320);
    resize(480, 380);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto* head = new QVBoxLayout;
    head->setContentsMargins(16, 16, 16, 16);
    head->setSpacing(2);
    head->addWidget(new Text(QStringLiteral("Stop idle dev servers"), HalvoraType::Style::headline, Token::text, this));
    head->addWidget(new Text(QStringLiteral("Checked servers get SIGTERM, asking them to exit cleanly."),
                             HalvoraType::Style::callout, Token::textSecondary, this));
    v->addLayout(head);
    auto* divider = new QWidget(this);
    divider->setFixedHeight(1);
    divider->setObjectName("divider");
    divider_ = divider;
    v->addWidget(divider);

    for (const auto& server : candidates_) checked_.insert(server.pid);
    list_ = new QWidget;
    rows_ = new QVBoxLayout(list_);
    rows_->setContentsMargins(12, 8, 12, 8);
    rows_->setSpacing(4);
    buildRows();
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(list_);
    // setWidget turns background filling on; the view paints its own.
    list_->setAutoFillBackground(false);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setMinimumHeight(160);
    v->addWidget(scroll, 1);

    error_ = new Text(QString(), HalvoraType::Style::footnote, Token::text, this);
    error_->setColor([](const QWidget* w) { return levelText(w, StatusLevel::critical); });
    error_->setWrapWidth(448);
    error_->hide();
    auto* errorRow = new QHBoxLayout;
    errorRow->setContentsMargins(16, 8, 16, 0);
    errorRow->addWidget(error_);
    v->addLayout(errorRow);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(16, 16, 16, 16);
    buttons->addStretch(1);
    auto* cancel = new HalvoraButton(QStringLiteral("Cancel"), HalvoraButton::Kind::quiet, this);
    cancel->setShortcut(Qt::Key_Escape);
    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    auto* stop = new HalvoraButton(QString(), HalvoraButton::Kind::prominent, this);
    connect(stop, &QAbstractButton::clicked, this, [this] {
        auto* box = new ConfirmationAlert(confirmationTitle(), confirmationMessage(),
                                          {{QStringLiteral("Cancel"), false, {}},
                                           {QStringLiteral("Stop"), true, [this] { stopChecked(); }}},
                                          this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::WindowModal);
        confirmation_ = box;
        box->open();
    });
    stopButton_ = stop;
    buttons->addWidget(cancel);
    buttons->addWidget(stop);
    v->addLayout(buttons);
    refresh();
}

void IdleStopSheet::buildRows()
{
    while (QLayoutItem* item = rows_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    boxes_.clear();
    for (const auto& server : candidates_) {
        if (boxes_.contains(server.pid)) continue;
        auto* row = new QWidget(list_);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(4, 4, 4, 4);
        h->setSpacing(8);
        auto* box = new QCheckBox(row);
        box->setChecked(checked_.contains(server.pid));
        const int32_t pid = server.pid;
        connect(box, &QCheckBox::toggled, this, [this, pid](bool on) {
            if (on) checked_.insert(pid);
            else checked_.erase(pid);
            refresh();
        });
        boxes_[server.pid] = box;
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addWidget(new Text(QStringLiteral("%1 \u00B7 PID %2").arg(QString::fromStdString(server.name)).arg(server.pid),
                                  HalvoraType::Style::body, Token::text, row));
        texts->addWidget(new Text(detailText(server, projects_), HalvoraType::Style::footnote, Token::textSecondary, row));
        auto* memory = new Text(QString::fromStdString(ZentrolFormat::bytes(server.memoryBytes)), HalvoraType::Style::body,
                                Token::textSecondary, row);
        memory->setFont(typeFont(HalvoraType::Style::body, true));
        auto* idle = new IdleBadge(idleLabel(server.pid), row);
        h->addWidget(box);
        h->addLayout(texts, 1);
        h->addWidget(idle);
        h->addWidget(memory);
        rows_->addWidget(row);
    }
    rows_->addStretch(1);
}

void IdleStopSheet::setCandidates(std::vector<DevProcess> candidates, std::map<int32_t, LiveProcessIdentity> identities,
                                  std::map<int32_t, QString> idleLabels)
{
    // A server seen for the first time is remembered as it is now.
    for (auto& [pid, identity] : identities) identities_.emplace(pid, identity);
    if (candidates == candidates_ && idleLabels == idleLabels_) return;
    candidates_ = std::move(candidates);
    idleLabels_ = std::move(idleLabels);
    buildRows();
    refresh();
}

std::set<int32_t> IdleStopSheet::checked() const
{
    std::set<int32_t> pids;
    for (const auto& server : candidates_)
        if (checked_.contains(server.pid)) pids.insert(server.pid);
    return pids;
}

void IdleStopSheet::setChecked(int32_t pid, bool on)
{
    if (auto it = boxes_.find(pid); it != boxes_.end()) it->second->setChecked(on);
}

QString IdleStopSheet::stopButtonTitle() const
{
    const auto n = checked().size();
    return n == 1 ? QStringLiteral("Stop 1 Server\u2026") : QStringLiteral("Stop %1 Servers\u2026").arg(n);
}

QString IdleStopSheet::confirmationTitle() const
{
    const auto n = checked().size();
    return n == 1 ? QStringLiteral("Stop 1 dev server?") : QStringLiteral("Stop %1 dev servers?").arg(n);
}

QString IdleStopSheet::confirmationMessage() const
{
    QStringList parts;
    const auto pids = checked();
    for (const auto& s : candidates_)
        if (pids.contains(s.pid)) parts << QStringLiteral("%1 (PID %2)").arg(QString::fromStdString(s.name)).arg(s.pid);
    return parts.join(QStringLiteral(", "));
}

// The sheet draws its own ground so it follows the app's appearance, not
// the platform palette.
void IdleStopSheet::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), color(this, Token::background));
    p.fillRect(divider_->geometry(), stroke(this));
}

QString IdleStopSheet::idleLabel(int32_t pid) const
{
    const auto it = idleLabels_.find(pid);
    return it == idleLabels_.end() ? QString() : it->second;
}

void IdleStopSheet::keyPressEvent(QKeyEvent* event)
{
    // Return asks to stop, as the sheet's default button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (stopButton()->isEnabled()) stopButton()->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

ConfirmationAlert* IdleStopSheet::confirmation() const { return confirmation_.data(); }

QAbstractButton* IdleStopSheet::stopButton() const { return static_cast<QAbstractButton*>(stopButton_); }

QString IdleStopSheet::errorText() const { return error_->isHidden() ? QString() : error_->text(); }

QString IdleStopSheet::detailText(const DevProcess& server, const std::vector<DevProject>& projects)
{
    QStringList parts;
    for (const auto& project : projects) {
        const bool holds = std::any_of(project.processes.begin(), project.processes.end(),
                                       [&](const DevProcess& p) { return p.pid == server.pid; });
        if (holds) {
            parts << QString::fromStdString(project.name);
            break;
        }
    }
    QStringList ports;
    for (const auto port : server.ports) ports << QStringLiteral(":%1").arg(port);
    if (!ports.isEmpty()) parts << ports.join(QStringLiteral(" "));
    return parts.join(QStringLiteral(" \u00B7 "));
}

void IdleStopSheet::refresh()
{
    auto* stop = static_cast<HalvoraButton*>(stopButton_);
    stop->setText(stopButtonTitle());
    stop->setEnabled(!checked().empty());
}

void IdleStopSheet::stopChecked()
{
    std::vector<DevProcess> chosen;
    const auto pids = checked();
    for (const auto& s : candidates_)
        if (pids.contains(s.pid)) chosen.push_back(s);
    const auto outcome = IdleStop::run(chosen, identities_, uid_, ownPID_);
    const QString result = QString::fromStdString(outcome.resultText());
    if (outcome.notStopped.empty()) {
        emit done(result);
        accept();
        return;
    }
    QStringList names;
    for (const auto& n : outcome.notStopped) names << QString::fromStdString(n);
    error_->setText(QStringLiteral("Not stopped: ") + names.join(QStringLiteral("; ")));
    error_->show();
    if (outcome.freedBytes > 0 || !outcome.ports.empty()) emit done(result);
}

// ---- projects view --------------------------------------------------------

ProjectsView::ProjectsView(SectionContext& context, QWidget* parent)
    : ProjectsView(context.monitor, context.navigation, PortScanner::shared(), DockerMonitor::shared(), parent)
{
}

ProjectsView::ProjectsView(ProcessMonitor& monitor, ZentrolNavigation& navigation, PortScanner& scanner,
                           DockerMonitor& docker, QWidget* parent)
    : QWidget(parent), monitor_(monitor), nav_(navigation), scanner_(scanner), docker_(docker)
{
    stop_ = new SignalConfirmation(monitor, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    empty_ = new QWidget(this);
    auto* e = new QVBoxLayout(empty_);
    e->setSpacing(8);
    e->addStretch(1);
    auto* glyph = new SymbolButton(QStringLiteral("folder.badge.gearshape"), QString(), empty_, 30);
    glyph->setFixedSize(48, 48);
    glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
    glyph->setTint([](const QWidget* w) {
        QColor c = color(w, Token::accent);
        c.setAlphaF(0.7);
        return c;
    });
    e->addWidget(glyph, 0, Qt::AlignHCenter);
    auto* title = new Text(QStringLiteral("No dev servers running"), HalvoraType::Style::title3, Token::text, empty_);
    title->setAlignment(Qt::AlignCenter);
    e->addWidget(title, 0, Qt::AlignHCenter);
    auto* caption = new Text(QStringLiteral("Node, Python, Ruby, Java, Go, PHP, Rust, Deno, Bun and database processes "
                                            "started from a project folder show up here with their ports."),
                             HalvoraType::Style::callout, Token::textSecondary, empty_);
    caption->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    caption->setWrapWidth(420);
    caption->setFixedWidth(420);
    e->addWidget(caption, 0, Qt::AlignHCenter);
    e->addStretch(1);
    outer->addWidget(empty_, 1);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(12, 12, 12, 12);
    v->setSpacing(16);

    banner_ = new Card(content, 10, Token::elevated);
    auto* b = new QHBoxLayout(banner_);
    b->setContentsMargins(12, 8, 8, 8);
    b->setSpacing(8);
    auto* moon = new SymbolButton(QStringLiteral("moon.zzz"), QString(), banner_, 13);
    moon->setObjectName("bannerSymbol");
    moon->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The toast swaps the moon for a check in the healthy colour.
    moon->setTint([this](const QWidget* w) { return toast_.isEmpty() ? color(w, Token::accent) : normalLevel(w); });
    bannerText_ = new Text(QString(), HalvoraType::Style::subheadline, Token::text, banner_);
    auto* stopIdle = new HalvoraButton(QStringLiteral("Stop Idle\u2026"), HalvoraButton::Kind::quiet, banner_);
    stopIdle->setObjectName("stopIdle");
    connect(stopIdle, &QAbstractButton::clicked, this, [this] { openStopSheet(); });
    b->addWidget(moon);
    b->addWidget(bannerText_, 1);
    b->addWidget(stopIdle);
    v->addWidget(banner_);

    containers_ = new DockerContainersSection(docker_, content);
    containers_->setShowPort([this](uint16_t port) {
        if (nav_.section() != ZentrolSection::ports) nav_.setSection(ZentrolSection::ports);
        nav_.setPortQuery(std::to_string(port));
    });
    v->addWidget(containers_);

    serversHeading_ = heading(QStringLiteral("Dev Servers"), content);
    serversHeading_->setContentsMargins(4, 0, 4, 0);
    // The heading sits as close to its panel or cards as the containers'.
    auto* servers = new QVBoxLayout;
    servers->setSpacing(8);
    servers->addWidget(serversHeading_);
    Text* serversTitle = nullptr;
    Text* serversCaption = nullptr;
    serversEmpty_ = statePanel(content, QStringLiteral("folder.badge.gearshape"), &serversTitle, &serversCaption);
    serversTitle->setText(QStringLiteral("No Dev Servers Running"));
    serversCaption->setText(QStringLiteral("Servers started from a project folder show up here with their ports."));
    servers->addWidget(serversEmpty_);
    grid_ = new CardGrid(content);
    gridLayout_ = nullptr;
    servers->addWidget(grid_);
    v->addLayout(servers);
    v->addStretch(1);
    scroll->setWidget(content);
    // setWidget turns background filling on; the view paints its own.
    content->setAutoFillBackground(false);
    scroll_ = scroll;
    outer->addWidget(scroll_, 1);

    connect(&docker_, &DockerMonitor::changed, this, &ProjectsView::rebuild);
    refreshOnScreen(this, &monitor_, &ProcessMonitor::tickApplied, [this] { rebuild(); });
    new VisibleLoop(this, 5000, [this](std::function<void()> done) { refreshPass(std::move(done)); });
    new VisibleLoop(this, 5000, [this](std::function<void()> done) { docker_.refresh(true, std::move(done)); });
    rebuild();
}

void ProjectsView::refreshPass(std::function<void()> done)
{
    QPointer<ProjectsView> self(this);
    scanner_.scan(monitor_, [self, done = std::move(done)]() mutable {
        if (!self) return;
        const uint64_t generation = ++self->groupingGeneration_;
        runOffThread(
            self.data(),
            [processes = self->scanner_.devProcesses(), home = QDir::homePath().toStdString()] {
                return ProjectGrouping::group(processes, home, &ProcessIntrospection::projectMarker,
                                              ProjectGrouping::Profile::linuxProfile());
            },
            [self, generation, done = std::move(done)](std::vector<DevProject> projects) {
                // A grouping that finished after a newer one is dropped.
                if (self && generation == self->groupingGeneration_) self->setProjects(std::move(projects));
                if (done) done();
            });
    });
}

void ProjectsView::setProjects(std::vector<DevProject> projects)
{
    if (projects == projects_) return;
    projects_ = std::move(projects);
    rebuild();
}

bool ProjectsView::showsFullEmptyState() const
{
    return projects_.empty() && !docker_.availability().hasEngine();
}

std::vector<DevProcess> ProjectsView::idleCandidates() const
{
    std::vector<DevProcess> out;
    const Date now = monitor_.lastUpdated().value_or(nowDate());
    for (const auto& project : projects_)
        for (const auto& process : project.processes) {
            const ProcessRow* row = monitor_.row(process.pid);
            if (!row || row->sample.uid != monitor_.currentUID()) continue;
            if (monitor_.insights().devIdle().state(process.pid, row, now).isIdle()) out.push_back(process);
        }
    return out;
}

QString ProjectsView::bannerText() const
{
    const auto candidates = idleCandidates();
    if (candidates.empty()) return {};
    return QString::fromStdString(IdleDevSummary(candidates).text());
}

QString ProjectsView::bannerLine() const { return banner_->isHidden() ? QString() : bannerText_->text(); }

IdleStopSheet* ProjectsView::openStopSheet()
{
    const auto candidates = idleCandidates();
    auto* sheet = new IdleStopSheet(candidates, projects_, identities(candidates), monitor_.currentUID(), monitor_.ownPID(),
                                    this, idleLabels(candidates));
    stopSheet_ = sheet;
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    connect(sheet, &IdleStopSheet::done, this, [this](const QString& text) {
        toast_ = text;
        rebuild();
        QPointer<ProjectsView> self(this);
        QTimer::singleShot(4000, this, [self, text] {
            if (self && self->toast_ == text) {
                self->toast_.clear();
                self->rebuild();
            }
        });
    });
    sheet->open();
    return sheet;
}

void ProjectsView::requestStop(int32_t pid, const std::string& name)
{
    stop_->request(stopRequest(monitor_, scanner_, pid, name));
}

void ProjectsView::requestStop(const DevProcess& server)
{
    // The process the row shows, from the scan its projects were grouped
    // from: a later scan, not yet grouped, may find another under the pid.
    const ProcessTarget target{server.pid, server.startTime, server.name, {},
                               monitor_.runningApps().contains(server.pid)};
    stop_->request(target.request(PendingSignal::Kind::quit));
}

std::map<int32_t, LiveProcessIdentity> ProjectsView::identities(const std::vector<DevProcess>& servers) const
{
    std::map<int32_t, LiveProcessIdentity> out;
    for (const auto& c : servers)
        if (auto id = scanner_.identity(c.pid)) out.emplace(c.pid, *id);
    return out;
}

std::map<int32_t, QString> ProjectsView::idleLabels(const std::vector<DevProcess>& servers) const
{
    std::map<int32_t, QString> out;
    for (const auto& c : servers) out.emplace(c.pid, idleLabel(monitor_, c.pid));
    return out;
}

void ProjectsView::rebuild()
{
    // What comes and goes above the cards or in their place.
    const auto shape = [this] {
        return std::array{empty_->isVisibleTo(this), scroll_->isVisibleTo(this), banner_->isVisibleTo(this),
                          serversHeading_->isVisibleTo(this), serversEmpty_->isVisibleTo(this),
                          grid_->isVisibleTo(this)};
    };
    const auto shapeBefore = shape();
    // What moved is laid out and drawn before anything else is handled: a
    // click is never taken by a button laid out under it while the screen
    // still shows another there.
    const auto settle = [&](bool moved) {
        if (!isVisible() || (!moved && shape() == shapeBefore)) return;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        repaint();
    };
    if (stopSheet_) {
        const auto candidates = idleCandidates();
        stopSheet_->setCandidates(candidates, identities(candidates), idleLabels(candidates));
    }
    const bool fullEmpty = showsFullEmptyState();
    empty_->setVisible(fullEmpty);
    scroll_->setVisible(!fullEmpty);

    const QString idle = bannerText();
    auto* stopIdle = banner_->findChild<QWidget*>("stopIdle");
    bannerText_->setText(toast_.isEmpty() ? idle : toast_);
    bannerText_->setToolTip(toast_.isEmpty() ? idle : QString());
    static_cast<SymbolButton*>(banner_->findChild<QWidget*>("bannerSymbol"))
        ->setSymbol(toast_.isEmpty() ? QStringLiteral("moon.zzz") : QStringLiteral("checkmark.circle.fill"));
    stopIdle->setVisible(toast_.isEmpty());
    banner_->setVisible(!toast_.isEmpty() || !idle.isEmpty());

    const bool engine = docker_.availability().hasEngine();
    serversHeading_->setVisible(projects_.empty() || engine);
    serversEmpty_->setVisible(projects_.empty());

    // A card stays while it lists the same servers: a refresh only brings
    // their figures, so a button pressed before it is the one released
    // after it, and nothing moves under the pointer.
    std::vector<std::string> keys;
    for (const auto& project : projects_) keys.push_back(cardKey(project));
    if (keys == cardKeys_) {
        for (size_t i = 0; i < projects_.size(); ++i) {
            const double maxCPU = busiest(projects_[i]);
            size_t next = 0;
            for (QObject* child : cards_[i]->children())
                if (auto* row = dynamic_cast<ServerRow*>(child); row && next < projects_[i].processes.size()) {
                    const DevProcess& process = projects_[i].processes[next++];
                    row->setFigures(process, maxCPU, idleLabel(monitor_, process.pid));
                }
        }
        grid_->setVisible(!projects_.empty());
        settle(false);
        return;
    }
    cardKeys_ = std::move(keys);
    for (auto* card : cards_) {
        card->hide();
        card->deleteLater();
    }
    cards_.clear();
    const QString home = QDir::homePath();
    for (const auto& project : projects_) {
        auto* card = new Card(nullptr, 12);
        auto* v = new QVBoxLayout(card);
        v->setContentsMargins(12, 12, 12, 12);
        v->setSpacing(8);
        QStringList kinds;
        for (const auto kind : project.kinds()) kinds << q(rawValue(kind));
        v->addWidget(new CardHeader(symbolFor(project), QString::fromStdString(project.name), kinds, QString(), card));
        if (!project.root.empty()) {
            auto* folder = new FolderLink(localized(abbreviatedHomePath(project.root, home.toStdString())), card);
            connect(folder, &QAbstractButton::clicked, this, [root = project.root] { revealInFileManager(root); });
            v->addWidget(folder);
        }
        if (!project.ports().empty())
            v->addWidget(new Chips(project.ports(), [this](uint16_t port) {
                if (nav_.section() != ZentrolSection::ports) nav_.setSection(ZentrolSection::ports);
                nav_.setPortQuery(std::to_string(port));
            }, card));
        const double maxCPU = busiest(project);
        for (const auto& p : project.processes) {
            auto* row = new ServerRow(p, maxCPU, idleLabel(monitor_, p.pid), card);
            row->onShow = [this, pid = p.pid, start = p.startTime] {
                if (nav_.section() != ZentrolSection::processes) nav_.setSection(ZentrolSection::processes);
                nav_.setSelection(pid, start ? start : monitor_.startTime(pid));
                if (!nav_.showInspector()) nav_.setShowInspector(true);
            };
            connect(row->stopButton(), &QAbstractButton::clicked, row, [this, row] { requestStop(row->process()); });
            v->addWidget(row);
        }
        cards_.push_back(card);
    }
    static_cast<CardGrid*>(grid_)->setCards(cards_);
    grid_->setVisible(!projects_.empty());
    settle(true);
}

void ProjectsView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A toast lasts while the banner is on screen; coming back shows none.
    if (!toast_.isEmpty()) {
        toast_.clear();
        rebuild();
    }
}

void ProjectsView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), color(this, Token::background));
}

}  // namespace zentrol
