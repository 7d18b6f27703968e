#include "halvora/HalvoraSymbol.h"

#include <QPainter>

#include <gtest/gtest.h>

#include "tests/ui/UiTestSupport.h"

namespace zentrol {
namespace {

QImage draw(const QString& name, qreal pointSize, const QColor& color, qreal dpr, QPointF offset = {})
{
    const qreal side = HalvoraSymbol::side(pointSize) + 4;
    QImage image((QSizeF(side, side) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    HalvoraSymbol::paint(p, name, QRectF(offset, QSizeF(side - 4, side - 4)).translated(2, 2), pointSize, color, true);
    return image;
}

// Each element of a glyph is composited on its own, so strokes that meet in
// two elements once drew their joint twice (the video glyph's camera and
// lens) in a see-through colour. No pixel may carry more than one layer.
TEST(HalvoraSymbol, SeeThroughGlyphsNeverDarkenWhereStrokesMeet)
{
    const char* names[] = {"plus", "waveform", "record.circle", "video", "gearshape", "square.and.arrow.up",
                           "arrow.up.left.and.arrow.down.right", "rectangle.dashed", "macwindow", "display",
                           "checkmark", "tray", "magnifyingglass", "bell", "exclamationmark.triangle", "bolt.fill",
                           "keyboard", "magicmouse", "rectangle.and.hand.point.up.left", "airpodspro",
                           "dot.radiowaves.left.and.right", "memorychip", "network", "cube.transparent",
                           "thermometer.medium", "battery.75percent"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(HalvoraSymbol::has(name));
        const QImage image = draw(name, 40, QColor(0, 0, 0, 140), 1);
        int strongest = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) strongest = std::max(strongest, qAlpha(image.pixel(x, y)));
        EXPECT_GE(strongest, 130) << "nothing drawn";
        EXPECT_LE(strongest, 141);
    }
}

// The waveform's bars cover whole device pixels at 1× and 2×, wherever the
// glyph lands: across its middle row every pixel is empty or fully inked.
TEST(HalvoraSymbol, WaveformBarsSitOnWholeDevicePixels)
{
    for (qreal dpr : {1.0, 2.0}) {
        for (qreal shift : {0.0, 0.25, 0.5, 0.8}) {
            SCOPED_TRACE(QStringLiteral("%1x shifted %2").arg(dpr).arg(shift).toStdString());
            const QImage image = draw("waveform", 13, Qt::black, dpr, {shift, shift});
            // The row through the glyph's centre, which every bar crosses.
            const int row = static_cast<int>((2 + shift + HalvoraSymbol::side(13) / 2) * dpr);
            int bars = 0;
            bool inBar = false;
            for (int x = 0; x < image.width(); ++x) {
                const int a = qAlpha(image.pixel(x, row));
                EXPECT_TRUE(a == 0 || a == 255) << "column " << x << " alpha " << a;
                if (a == 255 && !inBar) ++bars;
                inBar = a == 255;
            }
            EXPECT_EQ(bars, 5);
        }
    }
}

}  // namespace
}  // namespace zentrol
