#include "Zentrol/Common/TextCache.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>
#include <utility>

namespace zentrol {

TextCache& TextCache::shared()
{
    static TextCache cache;
    return cache;
}

const TextCache::Fitted& TextCache::fit(const QFont& font, const QString& text, qreal width, Qt::TextElideMode mode)
{
    const bool limited = width >= 0 && mode != Qt::ElideNone;
    Key key{font, text, limited ? static_cast<int>(std::lround(width * 4)) : -1, limited ? static_cast<int>(mode) : -1};
    if (const auto found = entries_.constFind(key); found != entries_.cend()) return *found;
    if (entries_.size() >= capacity) older_ = std::exchange(entries_, {});
    if (const auto found = older_.find(key); found != older_.end()) {
        Fitted kept = std::move(*found);
        older_.erase(found);
        return *entries_.insert(std::move(key), std::move(kept));
    }
    // Most text fits: lay it out once and measure the layout; only text
    // that does not fit is shaped again to elide it.
    Fitted fitted;
    const auto layOut = [&](const QString& shown) {
        fitted.text = shown;
        fitted.laidOut.setText(shown);
        fitted.laidOut.setTextFormat(Qt::PlainText);
        fitted.laidOut.setPerformanceHint(QStaticText::AggressiveCaching);
        fitted.laidOut.prepare(QTransform(), font);
        fitted.width = fitted.laidOut.size().width();
    };
    const QFontMetricsF metrics(font);
    fitted.ascent = metrics.ascent();
    fitted.descent = metrics.descent();
    layOut(text);
    if (limited && fitted.width > width) layOut(metrics.elidedText(text, mode, width));
    return *entries_.insert(std::move(key), std::move(fitted));
}

const TextCache::Fitted& TextCache::draw(QPainter& painter, const QRectF& box, Qt::Alignment alignment, const QFont& font,
                                         const QString& text, Qt::TextElideMode mode)
{
    const Fitted& fitted = fit(font, text, box.width(), mode);
    qreal x = box.left();
    if (alignment & Qt::AlignRight) x = box.right() - fitted.width;
    else if (alignment & Qt::AlignHCenter) x = box.left() + (box.width() - fitted.width) / 2;
    const qreal lineHeight = fitted.ascent + fitted.descent;
    qreal y = box.top();
    if (alignment & Qt::AlignBottom) y = box.bottom() - lineHeight;
    else if (alignment & Qt::AlignVCenter) y = box.top() + (box.height() - lineHeight) / 2;
    painter.setFont(font);
    painter.drawStaticText(QPointF(x, y), fitted.laidOut);
    return fitted;
}

}  // namespace zentrol
