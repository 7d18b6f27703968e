#include "Zentrol/ProcessList/ExitedBanner.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "Zentrol/ProcessList/ProcessListTheme.h"
#include "Zentrol/ProcessList/ProcessRowPainter.h"
#include "core/system/ZentrolFormat.h"

namespace zentrol {

namespace {

QFont titleFont() { return ProcessListTheme::textFont(12, HalvoraFontWeight::semibold); }
QFont detailFont() { return ProcessListTheme::textFont(HalvoraType::Style::subheadline); }

}  // namespace

ExitedBanner::ExitedBanner(EndedProcess ended, QWidget* parent) : QWidget(parent), ended_(std::move(ended))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(title() + QStringLiteral(". ") + detail());
}

QString ExitedBanner::title() const
{
    const QDateTime when =
        QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(ended_.endedAt.timeIntervalSince1970() * 1000));
    QString format = QLocale().timeFormat(QLocale::LongFormat);
    format.remove(QLatin1Char('t'));
    return QStringLiteral("Exited at ") + QLocale().toString(when.time(), format.trimmed());
}

QString ExitedBanner::detail() const
{
    if (!ended_.startTime) return QStringLiteral("Last-known details below.");
    const double ran = std::max(0.0, ended_.lastSeen.timeIntervalSince(*ended_.startTime));
    return QStringLiteral("Ran for ") + QString::fromStdString(ZentrolFormat::duration(ran)) +
           QStringLiteral(". Last-known details below.");
}

QSize ExitedBanner::sizeHint() const
{
    const qreal h = QFontMetricsF(titleFont()).height() + 1 + QFontMetricsF(detailFont()).height() + 20;
    return {320, static_cast<int>(std::ceil(h))};
}

void ExitedBanner::paintEvent(QPaintEvent*)
{
    const ProcessListTheme theme = ProcessListTheme::of(this, nullptr);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const qreal border = theme.increasedContrast ? 1 : 0.5;
    const QRectF box = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    p.setPen(QPen(theme.stroke, border));
    p.setBrush(theme.elevated);
    p.drawRoundedRect(box, 10, 10);
    const QRectF inner = QRectF(rect()).adjusted(10, 10, -10, -10);
    ProcessRowPainter::paintCrossCircle(p, QRectF(inner.left(), inner.center().y() - 8, 16, 16), theme.textTertiary, true);
    const qreal x = inner.left() + 16 + 8;
    const QFontMetricsF tfm(titleFont());
    const QFontMetricsF dfm(detailFont());
    const qreal top = inner.center().y() - (tfm.height() + 1 + dfm.height()) / 2;
    const qreal width = std::max<qreal>(0, inner.right() - x);
    p.setFont(titleFont());
    p.setPen(theme.text);
    p.drawText(QRectF(x, top, width, tfm.height()), Qt::AlignVCenter | Qt::AlignLeft,
               tfm.elidedText(title(), Qt::ElideRight, width));
    p.setFont(detailFont());
    p.setPen(theme.textSecondary);
    p.drawText(QRectF(x, top + tfm.height() + 1, width, dfm.height()), Qt::AlignVCenter | Qt::AlignLeft,
               dfm.elidedText(detail(), Qt::ElideRight, width));
}

}  // namespace zentrol
