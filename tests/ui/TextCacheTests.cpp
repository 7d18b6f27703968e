// Text drawn from the cache lands where QPainter::drawText puts it, elided
// the same way, at one and two times.
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QStaticText>

#include <functional>

#include "Zentrol/Common/TextCache.h"
#include "Zentrol/Views/HUDTheme.h"
#include "halvora/HalvoraType.h"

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

// Lines with figures are put together from glyphs and words shaped once; they
// must be as wide and land pixel for pixel where shaping the whole line puts
// them, in the list's and status bar's fonts too, kerned words and spaced
// letters included.
TEST(TextCache, FiguresPutTogetherFromGlyphsDrawAsShapedOnes)
{
    QFont plain;
    plain.setPixelSize(13);
    QFont tabular(HalvoraType::tabularFamily());
    tabular.setPixelSize(12);
    tabular.setWeight(QFont::Medium);
    QFont bold;
    bold.setPixelSize(11);
    bold.setBold(true);
    bold.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    const QFont status = HUDTheme().numberFont(HalvoraType::Style::subheadline);
    const char* figures[] = {"127.3", "0 B/s",      "15.4 MB",        "4 KB/s",  "1,234",
                             "100%",  "-12.5",      "0.0",            "1.2 GB",  "+3",
                             "183 threads", "136 of 136 processes", "Updated 07:32:04", "(12) Wave", "AV 1 To"};
    TextCache cache;
    for (const QFont& font : {plain, tabular, bold, status})
        for (const qreal scale : {1.0, 2.0})
            for (const char* figure : figures)
                for (const QPointF at : {QPointF(4, 4), QPointF(10.3, 6.6)}) {
                    SCOPED_TRACE(std::string(figure) + " in " + font.family().toStdString() + " at " +
                                 std::to_string(scale) + " from x " + std::to_string(at.x()));
                    const QString text = QString::fromUtf8(figure);
                    QStaticText shaped(text);
                    shaped.setTextFormat(Qt::PlainText);
                    shaped.prepare(QTransform(), font);
                    const TextCache::Fitted& fitted = cache.fit(font, text);
                    EXPECT_DOUBLE_EQ(fitted.width, shaped.size().width());
                    if (fitted.glyphs.isEmpty()) continue;  // kerned where it was cut: shaped whole
                    const QImage expected = render(scale, [&](QPainter& p) {
                        p.setFont(font);
                        p.drawStaticText(at, shaped);
                    });
                    const QImage drawn = render(scale, [&](QPainter& p) { p.drawGlyphRun(at, fitted.glyphs); });
                    EXPECT_EQ(drawn, expected);
                }
    // The lines really took the short way: none was shaped whole.
    EXPECT_FALSE(cache.fit(plain, QStringLiteral("127.3")).glyphs.isEmpty());
    EXPECT_FALSE(cache.fit(status, QStringLiteral("183 threads")).glyphs.isEmpty());
    // Text without a figure is shaped whole, and so is a figure too wide for
    // its box, which is elided as before.
    EXPECT_TRUE(cache.fit(plain, QStringLiteral("kworker/events")).glyphs.isEmpty());
    const Qt::TextElideMode elide = Qt::ElideRight;
    const QString wide = QStringLiteral("123456789.123 MB");
    EXPECT_EQ(cache.fit(plain, wide, 40, elide).text, QFontMetricsF(plain).elidedText(wide, elide, 40));
}

// The sidebar's process count, right-aligned at its measured width, and the
// section name elided beside it.
TEST(TextCache, SidebarCountsAndNamesDrawWhereDrawTextDoes)
{
    const QFont count = HUDTheme().numberFont(HalvoraType::Style::caption);
    QFont name = HalvoraType::spec(HalvoraType::Style::body).font(1);
    name.setPixelSize(12);
    QFont selected = name;
    selected.setWeight(QFont::DemiBold);
    TextCache cache;
    for (const qreal scale : {1.0, 2.0})
        for (const char* figure : {"7", "150", "1024", "31337"}) {
            SCOPED_TRACE(std::string(figure) + " at " + std::to_string(scale));
            const QString text = QString::fromUtf8(figure);
            const qreal right = 200;
            const qreal w = QFontMetricsF(count).horizontalAdvance(text);
            EXPECT_DOUBLE_EQ(cache.advance(count, text), w);
            const QImage expected = render(scale, [&](QPainter& p) {
                p.setFont(count);
                p.drawText(QRectF(right - w, 4, w + 1, 28), Qt::AlignRight | Qt::AlignVCenter, text);
            });
            const QImage drawn = render(scale, [&](QPainter& p) {
                cache.draw(p, QRectF(right - w, 4, w + 1, 28), Qt::AlignRight | Qt::AlignVCenter, count, text,
                           Qt::ElideNone);
            });
            EXPECT_EQ(drawn, expected);
        }
    for (const QFont& font : {name, selected})
        for (const qreal scale : {1.0, 2.0})
            for (const qreal width : {160.0, 141.37, 40.5}) {
                SCOPED_TRACE(std::to_string(font.weight()) + " in " + std::to_string(width) + " at " +
                             std::to_string(scale));
                const QString text = QStringLiteral("Launch Agents");
                const QRectF box(37, 4, width, 28);
                const QImage expected = render(scale, [&](QPainter& p) {
                    p.setFont(font);
                    p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
                               QFontMetricsF(font).elidedText(text, Qt::ElideRight, width));
                });
                const QImage drawn = render(
                    scale, [&](QPainter& p) { cache.draw(p, box, Qt::AlignLeft | Qt::AlignVCenter, font, text); });
                EXPECT_EQ(drawn, expected);
            }
}

}  // namespace
}  // namespace zentrol
