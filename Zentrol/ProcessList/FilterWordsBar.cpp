#include "Zentrol/ProcessList/FilterWordsBar.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <cmath>

#include "Zentrol/ProcessList/ProcessListTheme.h"
#include "Zentrol/ProcessList/ProcessRowPainter.h"
#include "core/system/ZentrolFormat.h"

namespace zentrol {

namespace {

using Q = ProcessFilterQuery;

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

QFont chipFont() { return ProcessListTheme::textFont(11, HalvoraFontWeight::semibold, HalvoraFontDesign::monospaced); }

QString countText(double value)
{
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 9.0e18) {
        return QString::number(static_cast<long long>(value));
    }
    if (!std::isfinite(value)) return QString::number(value);
    return QString::asprintf("%.1f", value);
}

QString metricWord(Q::Metric m)
{
    switch (m) {
    case Q::Metric::cpu: return QStringLiteral("cpu");
    case Q::Metric::memory: return QStringLiteral("memory");
    case Q::Metric::disk: return QStringLiteral("disk");
    case Q::Metric::threads: return QStringLiteral("threads");
    case Q::Metric::wakeups: return QStringLiteral("wakeups");
    }
    return {};
}

QString sign(Q::Comparison c)
{
    switch (c) {
    case Q::Comparison::greaterOrEqual: return QStringLiteral(">=");
    case Q::Comparison::lessOrEqual: return QStringLiteral("<=");
    case Q::Comparison::greater: return QStringLiteral(">");
    case Q::Comparison::less: return QStringLiteral("<");
    case Q::Comparison::equal: return QStringLiteral("=");
    }
    return {};
}

QString flagWord(Q::Flag f)
{
    switch (f) {
    case Q::Flag::suspended: return QStringLiteral("suspended");
    case Q::Flag::restricted: return QStringLiteral("restricted");
    case Q::Flag::newProcess: return QStringLiteral("new");
    case Q::Flag::unsignedCode: return QStringLiteral("unsigned");
    case Q::Flag::intel: return QStringLiteral("intel");
    }
    return {};
}

}  // namespace

FilterWordsBar::FilterWordsBar(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(barHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setVisible(false);
}

QSize FilterWordsBar::sizeHint() const { return {400, barHeight}; }

void FilterWordsBar::setQuery(ProcessFilterQuery query)
{
    query_ = std::move(query);
    setVisible(isShown(query_));
    update();
}

QString FilterWordsBar::label(const Q::Term& term)
{
    return std::visit(
        [](const auto& t) -> QString {
            using T = std::decay_t<decltype(t)>;
            if constexpr (std::is_same_v<T, Q::UserTerm>) {
                return QStringLiteral("user: ") + QString::fromStdString(t.name);
            } else if constexpr (std::is_same_v<T, Q::PIDTerm>) {
                return QStringLiteral("pid: ") + QString::number(t.pid);
            } else if constexpr (std::is_same_v<T, Q::PortTerm>) {
                return QStringLiteral("port: ") + QString::number(t.port);
            } else if constexpr (std::is_same_v<T, Q::AppTerm>) {
                return QStringLiteral("app: ") + QString::fromStdString(t.name);
            } else if constexpr (std::is_same_v<T, Q::FlagTerm>) {
                return QStringLiteral("is: ") + flagWord(t.flag);
            } else if constexpr (std::is_same_v<T, Q::RegexTerm>) {
                return QStringLiteral("/") + QString::fromStdString(t.regex->pattern()) + QStringLiteral("/");
            } else {
                QString value;
                switch (t.metric) {
                case Q::Metric::cpu: value = qs(ZentrolFormat::cpuPercent(t.value)) + QStringLiteral("%"); break;
                case Q::Metric::memory: {
                    const double v = std::isnan(t.value) || t.value < 0 ? 0 : t.value;
                    const uint64_t bytes = v >= 1.8e19 ? UINT64_MAX : static_cast<uint64_t>(v);
                    value = qs(ZentrolFormat::bytes(bytes));
                    break;
                }
                case Q::Metric::disk: value = qs(ZentrolFormat::byteRate(t.value)); break;
                case Q::Metric::threads:
                case Q::Metric::wakeups: value = countText(t.value); break;
                }
                return metricWord(t.metric) + QLatin1Char(' ') + sign(t.comparison) + QLatin1Char(' ') + value;
            }
        },
        term.value);
}

std::vector<FilterWordsBar::Chip> FilterWordsBar::chips() const
{
    std::vector<Chip> out;
    const QFontMetricsF fm(chipFont());
    qreal x = 12 + 14 + 6;
    const qreal h = std::ceil(fm.height()) + 2;
    const qreal y = (barHeight - h) / 2;
    auto place = [&](const QString& text, bool issue, const QString& help) {
        const qreal w = std::ceil(fm.horizontalAdvance(text)) + 12;
        out.push_back({QRectF(x, y, w, h), text, issue, help});
        x += w + 6;
    };
    for (const auto& term : query_.terms) place(label(term), false, {});
    for (const auto& issue : query_.issues) {
        place(QString::fromStdString(issue.token), true, QString::fromStdString(issue.message));
    }
    return out;
}

QRectF FilterWordsBar::messageRect() const
{
    if (query_.issues.empty()) return {};
    const auto all = chips();
    const qreal left = all.empty() ? 32 : all.back().rect.right() + 6;
    return {left, 0, std::max<qreal>(0, width() - 12 - left), static_cast<qreal>(barHeight)};
}

void FilterWordsBar::paintEvent(QPaintEvent*)
{
    const ProcessListTheme theme = ProcessListTheme::of(this, nullptr);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.fillRect(rect(), theme.surface);
    p.fillRect(QRectF(0, height() - 1, width(), 1), theme.stroke);
    ProcessRowPainter::paintFunnel(p, QRectF(12, (barHeight - 12) / 2.0, 14, 12), theme.textTertiary);
    const QColor critical = theme.levelColor(StatusLevel::critical);
    QFont font = chipFont();
    for (const Chip& chip : chips()) {
        const QColor color = chip.issue ? critical : theme.accent;
        QColor fill = color;
        fill.setAlphaF(0.13);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(chip.rect, chip.rect.height() / 2, chip.rect.height() / 2);
        QFont f = font;
        f.setUnderline(chip.issue);
        p.setFont(f);
        p.setPen(color);
        p.drawText(chip.rect, Qt::AlignCenter, chip.text);
    }
    if (!query_.issues.empty()) {
        const QRectF r = messageRect();
        const QFont f = ProcessListTheme::textFont(HalvoraType::Style::footnote);
        p.setFont(f);
        p.setPen(critical);
        p.drawText(r, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetricsF(f).elidedText(QString::fromStdString(query_.issues.front().message), Qt::ElideRight,
                                               r.width()));
    }
}

bool FilterWordsBar::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        QString text;
        for (const Chip& chip : chips()) {
            if (chip.rect.contains(help->pos())) text = chip.help;
        }
        if (text.isEmpty() && messageRect().contains(help->pos())) text = QString::fromStdString(query_.issues.front().message);
        if (text.isEmpty()) {
            QToolTip::hideText();
        } else {
            QToolTip::showText(help->globalPos(), plainToolTip(text), this);
        }
        return true;
    }
    return QWidget::event(event);
}

}  // namespace zentrol
