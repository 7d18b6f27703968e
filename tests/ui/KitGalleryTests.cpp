// Renders every kit component in every theme, light and dark, at 1× and 2×,
// to $ZENTROL_UI_SNAPSHOT_DIR (when set) for a person to look at, and checks
// what can be checked without eyes.
#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "halvora/HalvoraAppearanceSettings.h"
#include "halvora/HalvoraButton.h"
#include "halvora/HalvoraCard.h"
#include "halvora/HalvoraCheckPop.h"
#include "halvora/HalvoraEmptyState.h"
#include "halvora/HalvoraEnvironment.h"
#include "halvora/HalvoraFocusRing.h"
#include "halvora/HalvoraLabel.h"
#include "halvora/HalvoraPill.h"
#include "halvora/HalvoraPulseDot.h"
#include "halvora/HalvoraRollingNumber.h"
#include "halvora/HalvoraSectionHeader.h"
#include "halvora/HalvoraThemeColor.h"
#include "halvora/HalvoraThemeStore.h"
#include "halvora/HalvoraThemed.h"
#include "halvora/HalvoraType.h"
#include "halvora/SoftGlassCatalog.h"
#include "tests/ui/UiTestSupport.h"
#include "platform/sim/InMemorySettingsStore.h"

namespace zentrol {
namespace {

using test::advanceClock;

// A window painted in the theme's background.
class Board : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), HalvoraThemeColor::resolve(HalvoraThemeColor::Token::background, this));
    }
};

QHBoxLayout* row(QVBoxLayout* column, int spacing = 10)
{
    auto* r = new QHBoxLayout;
    r->setSpacing(spacing);
    column->addLayout(r);
    return r;
}

// Every flat component, the type scale and the Appearance pane on one page.
QWidget* flatBoard(HalvoraThemeStore& store)
{
    auto* board = new Board;
    auto* column = new QVBoxLayout(board);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    column->addWidget(new HalvoraSectionHeader(QStringLiteral("Flat components"),
                                               new HalvoraPill(QStringLiteral("Live"), QStringLiteral("bolt.fill"))));

    auto* buttons = row(column);
    buttons->addWidget(new HalvoraButton(QStringLiteral("Save"), HalvoraButton::Kind::prominent));
    buttons->addWidget(new HalvoraButton(QStringLiteral("Cancel"), HalvoraButton::Kind::quiet));
    auto* disabledQuiet = new HalvoraButton(QStringLiteral("Disabled"), HalvoraButton::Kind::quiet);
    disabledQuiet->setEnabled(false);
    buttons->addWidget(disabledQuiet);
    auto* disabledProminent = new HalvoraButton(QStringLiteral("Disabled"), HalvoraButton::Kind::prominent);
    disabledProminent->setEnabled(false);
    buttons->addWidget(disabledProminent);
    buttons->addWidget(new HalvoraPill(QStringLiteral("Idle"), {}, false));
    buttons->addWidget(new HalvoraPill(QStringLiteral("3 alerts"), QStringLiteral("bell")));
    buttons->addStretch(1);

    auto* cards = row(column, 16);
    auto* card = new HalvoraCard(false, 16);
    auto* inside = new QVBoxLayout(card);
    inside->setContentsMargins(0, 0, 0, 0);
    inside->addWidget(new HalvoraLabel(QStringLiteral("Memory pressure"), HalvoraType::font(HalvoraType::Style::headline)));
    auto* number = new HalvoraRollingNumber(42, [](double v) { return QString::number(v) + QStringLiteral(" %"); });
    halvoraType(number, HalvoraType::Style::numeral);
    inside->addWidget(number);
    inside->addWidget(new HalvoraLabel(QStringLiteral("Normal for this machine"),
                                       HalvoraType::font(HalvoraType::Style::subheadline), HalvoraLabel::Tone::secondary));
    cards->addWidget(card);
    cards->addWidget(new HalvoraPulseDot(QColor(0x30, 0xD1, 0x58), 8), 0, Qt::AlignVCenter);
    cards->addWidget(new HalvoraCheckPop(0, QColor(0x17, 0xA6, 0x53)), 0, Qt::AlignVCenter);
    auto* empty = new HalvoraEmptyState(QStringLiteral("tray"), QStringLiteral("No alerts"),
                                        QStringLiteral("Rules you add show up here when they fire."),
                                        new HalvoraButton(QStringLiteral("Add Rule"), HalvoraButton::Kind::prominent));
    empty->setFixedSize(340, 270);
    cards->addWidget(empty);
    cards->addStretch(1);

    // The type scale, then the four weights side by side.
    auto* specimen = new QVBoxLayout;
    specimen->setSpacing(2);
    for (auto style : EnumCases<HalvoraType::Style>::all) {
        const QString name = QString::fromLatin1(HalvoraType::rawValue(style).data());
        specimen->addWidget(new HalvoraLabel(name + QStringLiteral(" \u2014 Zentrol 0123456789"), HalvoraType::font(style)));
    }
    column->addLayout(specimen);
    auto* weights = row(column, 18);
    for (auto weight : EnumCases<HalvoraFontWeight>::all)
        weights->addWidget(new HalvoraLabel(QStringLiteral("Aa %1").arg(rawValue(weight)),
                                            HalvoraType::spec(HalvoraType::Style::title).withWeight(weight).font()));
    weights->addStretch(1);

    auto* pane = new HalvoraAppearanceSettings(store);
    pane->setFixedWidth(480);
    column->addWidget(pane);
    column->addStretch(1);
    return board;
}

struct Look {
    std::string theme;
    HalvoraAppearanceMode mode;
};

// Every theme in each appearance it has.
std::vector<Look> everyLook()
{
    std::vector<Look> looks;
    for (const auto& theme : HalvoraTheme::presets()) {
        if (theme.light()) looks.push_back({theme.id(), HalvoraAppearanceMode::light});
        if (theme.dark()) looks.push_back({theme.id(), HalvoraAppearanceMode::dark});
    }
    return looks;
}

class KitGallery : public ::testing::Test {
protected:
    void TearDown() override
    {
        store_.setThemeID(std::string(HalvoraTheme::systemID));
        store_.setMode(HalvoraAppearanceMode::system);
        HalvoraEnvironment::setApplicationScheme(std::nullopt);
    }

    InMemorySettingsStore settings_;
    HalvoraThemeStore store_{settings_};
};

TEST_F(KitGallery, RendersEveryThemeInLightAndDarkAtOneAndTwoTimes)
{
    const auto looks = everyLook();
    EXPECT_EQ(looks.size(), 11u);
    for (const auto& look : looks) {
        store_.setThemeID(look.theme);
        store_.setMode(look.mode);
        const bool dark = look.mode == HalvoraAppearanceMode::dark;
        const QString name = QString::fromStdString(look.theme) + (dark ? QStringLiteral("-dark") : QStringLiteral("-light"));
        SCOPED_TRACE(name.toStdString());

        std::unique_ptr<QWidget> board(flatBoard(store_));
        halvoraThemed(board.get(), store_);
        board->resize(900, 1000);
        SoftGlassCatalog catalog;
        halvoraThemed(&catalog, store_);
        catalog.resize(720, 760);  // short enough to scroll
        catalog.show();
        board->show();
        advanceClock(1.5);
        board->findChild<HalvoraCheckPop*>()->setTrigger(1);
        advanceClock(0.5);
        for (qreal dpr : {1.0, 2.0}) {
            const QString suffix = dpr == 1 ? QStringLiteral("@1x.png") : QStringLiteral("@2x.png");
            const QImage flat = test::render(board.get(), dpr);
            const QImage glass = test::render(&catalog, dpr);
            ASSERT_EQ(flat.width(), qRound(900 * dpr));
            ASSERT_EQ(glass.width(), qRound(catalog.width() * dpr));
            test::saveSnapshot(flat, QStringLiteral("flat-") + name + suffix);
            test::saveSnapshot(glass, QStringLiteral("catalog-") + name + suffix);
            // The page shows the theme's own background at its margin.
            const QColor background = HalvoraThemeColor::resolve(HalvoraThemeColor::Token::background, board.get());
            EXPECT_EQ(flat.pixelColor(qRound(4 * dpr), qRound(4 * dpr)).rgb(), background.rgb());
        }
    }
}


// Tab walks the catalog's controls; each shows its ring, even inside the
// tight rows of the dock and the toolbar.
TEST_F(KitGallery, TabWalksTheCatalogWithARingOnEachControl)
{
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        SoftGlassCatalog catalog;
        HalvoraEnvironment::modify(&catalog, [&](HalvoraEnvironmentOverrides& o) {
            o.colorScheme = dark ? HalvoraColorScheme::dark : HalvoraColorScheme::light;
        });
        catalog.resize(720, 1000);
        test::activate(&catalog);
        advanceClock(1.5);
        if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
        int rings = 0;
        for (int step = 0; step < 16; ++step) {
            QTest::keyClick(&catalog, Qt::Key_Tab);
            auto* control = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
            if (!control) continue;  // the dock's text field
            auto* ring = HalvoraFocusRing::of(control);
            ASSERT_TRUE(ring) << control->metaObject()->className();
            EXPECT_TRUE(ring->isShown()) << control->metaObject()->className();
            rings += ring->isShown();
            if (step % 3 == 0)
                test::saveSnapshot(test::render(&catalog, 2),
                                   QStringLiteral("catalog-tab-%1-%2@2x.png").arg(dark ? "dark" : "light").arg(step));
        }
        EXPECT_GE(rings, 12);
    }
}

}  // namespace
}  // namespace zentrol
