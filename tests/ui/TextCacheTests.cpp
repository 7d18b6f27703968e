// Text drawn from the cache lands where QPainter::drawText puts it, elided
// the same way, at one and two times.
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <functional>

#include "Zentrol/Common/TextCache.h"

namespace zentrol {
namespace {

QImage render(qreal scale, const std::function<void(QPainter&)>& paint)
{
    QImage image(QSize(240, 40) * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(Qt::black);
    paint(p);
    return image;
}

TEST(TextCache, DrawsWhereDrawTextDoesAndElidesTheSameWay)
{
    QFont font;
    font.setPixelSize(13);
    const QRectF box(10, 4, 120, 30);
    const struct {
        const char* text;
        Qt::Alignment alignment;
        Qt::TextElideMode mode;
    } cases[] = {
        {"kworker/u32:4-events_unbound", Qt::AlignLeft | Qt::AlignVCenter, Qt::ElideRight},
        {"1.2 MB", Qt::AlignRight | Qt::AlignVCenter, Qt::ElideRight},
        {"/usr/lib/x86_64-linux-gnu/libexec/helper", Qt::AlignLeft | Qt::AlignVCenter, Qt::ElideMiddle},
        {"New", Qt::AlignCenter, Qt::ElideNone},
    };
    TextCache cache;
    for (const qreal scale : {1.0, 2.0})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(scale));
            const QString text = QString::fromUtf8(c.text);
            const QString elided =
                c.mode == Qt::ElideNone ? text : QFontMetricsF(font).elidedText(text, c.mode, box.width());
            EXPECT_EQ(cache.fit(font, text, box.width(), c.mode).text, elided);
            const QImage expected = render(scale, [&](QPainter& p) {
                p.setFont(font);
                p.drawText(box, static_cast<int>(c.alignment) | Qt::TextSingleLine, elided);
            });
            const QImage drawn = render(scale, [&](QPainter& p) { cache.draw(p, box, c.alignment, font, text, c.mode); });
            EXPECT_EQ(drawn, expected);
        }
}

}  // namespace
}  // namespace zentrol
