#include "halvora/HalvoraScrollBars.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionSlider>

#include <gtest/gtest.h>

#include "halvora/HalvoraEnvironment.h"
#include "halvora/HalvoraThemeColor.h"
#include "tests/ui/UiTestSupport.h"

namespace zentrol {
namespace {

// A scroll area over content three times its height, painted in `page`.
struct Scroller {
    explicit Scroller(const QColor& page, const std::string& theme, bool dark)
    {
        area.resize(300, 200);
        area.setFrameShape(QFrame::NoFrame);
        HalvoraEnvironment::modify(&area, [&](HalvoraEnvironmentOverrides& o) {
            o.colorScheme = dark ? HalvoraColorScheme::dark : HalvoraColorScheme::light;
            o.themeID = theme;
        });
        auto* content = new test::Backdrop(page);
        content->setMinimumSize(300, 600);
        // The window the area is, in the page's colour too.
        QPalette window = area.palette();
        window.setColor(QPalette::Window, page);
        area.setPalette(window);
        area.setWidget(content);
        area.setWidgetResizable(true);
        halvoraScrollBars(&area);
    }
    QRect handle() const
    {
        QStyleOptionSlider option;
        option.initFrom(area.verticalScrollBar());
        option.orientation = Qt::Vertical;
        option.minimum = area.verticalScrollBar()->minimum();
        option.maximum = area.verticalScrollBar()->maximum();
        option.sliderPosition = area.verticalScrollBar()->sliderPosition();
        option.pageStep = area.verticalScrollBar()->pageStep();
        option.rect = area.verticalScrollBar()->rect();
        return HalvoraScrollStyle::shared()
            ->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, area.verticalScrollBar())
            .translated(area.verticalScrollBar()->mapTo(&area, QPoint(0, 0)));
    }

    QScrollArea area;
};

// The stock bar painted a #F1F1F1 trough beside a #1C1C1C page in dark: the
// kit's bar is a thin handle on the page's own colour, in a strip of its own
// beside the page (it covers none of it), and takes its handle from the
// theme's text.
TEST(HalvoraScrollBars, ThinBarBesideThePageInTheThemesColours)
{
    struct Case {
        const char* theme;
        bool dark;
        QColor page;
    };
    const Case cases[] = {
        {"system", true, QColor(0x1C, 0x1C, 0x1C)}, {"system", false, QColor(0xF6, 0xF6, 0xF6)},
        {"nord", true, QColor(0x2E, 0x34, 0x40)},   {"solarized-light", false, QColor(0xFD, 0xF6, 0xE3)},
        {"graphite", true, QColor(0x1C, 0x1C, 0x1E)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.theme) + (c.dark ? " dark" : " light"));
        Scroller s(c.page, c.theme, c.dark);
        for (qreal dpr : {1.0, 2.0}) {
            const QImage image = test::render(&s.area, dpr);
            test::saveSnapshot(image, QStringLiteral("scrollbar-%1-%2@%3x.png")
                                          .arg(QString::fromLatin1(c.theme), c.dark ? "dark" : "light")
                                          .arg(dpr));
            // Beside the content: the viewport ends where the bar begins.
            EXPECT_EQ(s.area.viewport()->width(), s.area.contentsRect().width() - HalvoraScrollStyle::extent);
            EXPECT_EQ(s.area.viewport()->geometry().right() + 1, s.area.verticalScrollBar()->mapTo(&s.area, QPoint(0, 0)).x());
            ASSERT_TRUE(s.area.verticalScrollBar()->isVisible());
            EXPECT_EQ(s.area.verticalScrollBar()->width(), HalvoraScrollStyle::extent);
            // Beside the handle the bar shows the page's colour.
            const qreal x = s.area.width() - HalvoraScrollStyle::extent / 2.0;
            const QRect handle = s.handle();
            EXPECT_EQ(test::colorAt(image, {x, handle.bottom() + 20.5}).rgb(), c.page.rgb());
            EXPECT_EQ(test::colorAt(image, {s.area.width() - 1.5, handle.center().y() + 0.5}).rgb(), c.page.rgb());
            // The handle: the theme's text colour at 0.4 of its opacity.
            const QColor text = HalvoraThemeColor::resolve(HalvoraThemeColor::Token::text, s.area.verticalScrollBar());
            const QColor expected = test::over(c.page, text, 0.4);
            const QColor drawn = test::colorAt(image, {x, handle.center().y() + 0.5});
            EXPECT_LE(test::distance(drawn, expected), 2) << drawn.name().toStdString() << " vs "
                                                          << expected.name().toStdString();
            EXPECT_GE(test::distance(drawn, c.page), 25);
        }
    }
}

TEST(HalvoraScrollBars, PointerOverTheBarShowsATroughAndAWiderHandle)
{
    Scroller s(QColor(0x1C, 0x1C, 0x1C), "system", true);
    const auto rest = HalvoraScrollStyle::colors(s.area.verticalScrollBar(), false, false);
    const auto hovered = HalvoraScrollStyle::colors(s.area.verticalScrollBar(), true, false);
    const auto pressed = HalvoraScrollStyle::colors(s.area.verticalScrollBar(), false, true);
    EXPECT_EQ(rest.trough.alpha(), 0);
    EXPECT_GT(hovered.trough.alpha(), 0);
    EXPECT_LT(rest.handle.alphaF(), hovered.handle.alphaF());
    EXPECT_LT(hovered.handle.alphaF(), pressed.handle.alphaF());
    // Light text on dark: the handle is never the stock light grey.
    EXPECT_GT(rest.handle.lightness(), 200);
    EXPECT_LT(rest.handle.alphaF(), 0.5);

    // Drawn: the trough darkens nothing, it lightens the dark page a little.
    s.area.verticalScrollBar()->setAttribute(Qt::WA_UnderMouse, true);
    const QImage image = test::render(&s.area, 2);
    test::saveSnapshot(image, QStringLiteral("scrollbar-system-dark-hovered@2x.png"));
    const QColor trough = test::colorAt(image, {s.area.width() - 1.5, s.handle().bottom() + 20.5});
    EXPECT_EQ(trough.rgb(), test::over(QColor(0x1C, 0x1C, 0x1C), hovered.trough).rgb());
    EXPECT_LT(trough.lightness(), 0x30);
}

TEST(HalvoraScrollBars, HandleKeepsAMinimumLengthAndFollowsTheValue)
{
    Scroller s(Qt::white, "system", false);
    auto* content = s.area.widget();
    content->setMinimumSize(300, 20000);
    test::render(&s.area, 1);
    EXPECT_GE(s.handle().height(), HalvoraScrollStyle::minimumHandleLength);
    const int top = s.handle().top();
    s.area.verticalScrollBar()->setValue(s.area.verticalScrollBar()->maximum());
    EXPECT_EQ(s.handle().bottom(), s.area.height() - 1);
    EXPECT_GT(s.handle().top(), top);
}

}  // namespace
}  // namespace zentrol
