// The maker's frame: app identity and links, the Help menu, the About view
// and the glass tokens' names.
#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QDesktopServices>
#include <QLabel>
#include <QMenu>

#include <gtest/gtest.h>

#include "halvora/HalvoraAboutView.h"
#include "halvora/HalvoraBundle.h"
#include "halvora/HalvoraHelp.h"
#include "halvora/HalvoraLinkButton.h"
#include "halvora/HalvoraLinks.h"
#include "halvora/HalvoraThemeStore.h"
#include "halvora/SoftGlass.h"
#include "halvora/SoftMotion.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/UiTestSupport.h"

namespace zentrol {
namespace {

// Catches what the desktop would be asked to open.
class OpenedURLs : public QObject {
    Q_OBJECT
public:
    OpenedURLs() { QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open"); }
    ~OpenedURLs() override { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

class RegisteredApp {
public:
    RegisteredApp(const QString& name, const QString& slug) { HalvoraAppIdentity::registerIdentity(name, slug); }
    ~RegisteredApp() { HalvoraAppIdentity::registerIdentity(QStringLiteral("Zentrol"), QStringLiteral("zentrol")); }
};

QStringList halvoraFrameTitles(const QMenu& menu)
{
    QStringList out;
    for (const QAction* a : menu.actions()) out << (a->isSeparator() ? QStringLiteral("—") : a->text());
    return out;
}

TEST(HalvoraLinks, SlugsAreSanitisedByCharacter)
{
    const std::vector<std::pair<QString, QString>> cases = {
        {"Zentrol", "zentrol"},       {"Space Sweep 2", "spacesweep2"}, {"my-app_v1.0", "my-appv10"},
        {"", "halvora"},              {"!?.,", "halvora"},              {"   ", "halvora"},
        {QString::fromUtf8("Été"), QString::fromUtf8("été")}, {QString::fromUtf8("e\u0301x"), QString::fromUtf8("e\u0301x")},
        {QString::fromUtf8("app🚀"), "app"},
    };
    for (const auto& [slug, sanitised] : cases) {
        SCOPED_TRACE(slug.toStdString());
        EXPECT_EQ(HalvoraLinks::sanitizedSlug(slug), sanitised);
    }
}

TEST(HalvoraLinks, PagesHangOffTheSiteRoot)
{
    const QString root = HalvoraLinks::base().toString();
    EXPECT_TRUE(root.startsWith(QLatin1String("https://")) && root.endsWith(QLatin1Char('/')));
    EXPECT_EQ(HalvoraLinks::website(), HalvoraLinks::home());
    EXPECT_EQ(HalvoraLinks::support().toString(), root + "support");
    EXPECT_EQ(HalvoraLinks::terms().toString(), root + "terms");
    EXPECT_EQ(HalvoraLinks::privacy().toString(), root + "privacy");
    EXPECT_EQ(HalvoraLinks::guides(QStringLiteral("Zentrol")).toString(), root + "guides#zentrol");
    EXPECT_EQ(HalvoraLinks::docs(QStringLiteral("Zentrol")).toString(), root + "docs/zentrol");
    EXPECT_EQ(HalvoraLinks::appPage(QStringLiteral("zentrol")).toString(), root + "apps/zentrol");
    const QUrl accented = HalvoraLinks::docs(QString::fromUtf8("Été"));
    EXPECT_TRUE(accented.isValid());
    EXPECT_EQ(accented.toString(QUrl::FullyEncoded), root + "docs/%C3%A9t%C3%A9");
}

TEST(HalvoraHelpLink, SixLinksInOrderWithDistinctAddresses)
{
    const auto links = HalvoraHelpLink::all(QStringLiteral("zentrol"), QStringLiteral("Zentrol"));
    ASSERT_EQ(links.size(), 6u);
    const QStringList expected = {"Zentrol Documentation", "Zentrol Guides", "Contact Support",
                                  "Halvora Website",       "Terms of Use",   "Privacy Policy"};
    const QStringList shorts = {"Docs", "Guides", "Support", "Website", "Terms", "Privacy"};
    const QStringList addresses = {"https://halvora.com/docs/zentrol", "https://halvora.com/guides#zentrol",
                                   "https://halvora.com/support",      "https://halvora.com/",
                                   "https://halvora.com/terms",        "https://halvora.com/privacy"};
    QSet<QString> ids;
    for (size_t i = 0; i < links.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(links[i].title, expected[static_cast<qsizetype>(i)]);
        EXPECT_EQ(links[i].shortTitle, shorts[static_cast<qsizetype>(i)]);
        EXPECT_EQ(links[i].url.toString(QUrl::FullyEncoded), addresses[static_cast<qsizetype>(i)]);
        EXPECT_EQ(links[i].startsSection, i == 3);
        ids.insert(links[i].id());
    }
    EXPECT_EQ(ids.size(), 6);
    const auto unnamed = HalvoraHelpLink::all(QString(), QString());
    EXPECT_EQ(unnamed[0].title, " Documentation");
    EXPECT_EQ(unnamed[1].title, " Guides");
    EXPECT_EQ(unnamed[0].url.toString(QUrl::FullyEncoded), "https://halvora.com/docs/halvora");
    EXPECT_EQ(unnamed[1].url.toString(QUrl::FullyEncoded), "https://halvora.com/guides#halvora");
}

// The Help menu: the app's own item, a divider, then the links with a
// separator before the maker's site; choosing one opens it in the browser.
TEST(HalvoraHelpMenu, BuildsTheHelpMenuAndOpensLinks)
{
    const RegisteredApp app(QStringLiteral("Zentrol"), QStringLiteral("zentrol"));
    QMenu help(QStringLiteral("Help"));
    help.addAction(QStringLiteral("Welcome to Zentrol"));
    HalvoraHelpMenu::install(&help);
    const QStringList expected = {"Welcome to Zentrol", "—", "Zentrol Documentation", "Zentrol Guides",
                                  "Contact Support", "—", "Halvora Website", "Terms of Use", "Privacy Policy"};
    EXPECT_EQ(halvoraFrameTitles(help), expected);

    // Rebuilt from the identity registered when the menu opens.
    HalvoraAppIdentity::registerIdentity(QStringLiteral("Space Sweep"), QStringLiteral("spacesweep"));
    emit help.aboutToShow();
    EXPECT_EQ(halvoraFrameTitles(help)[2], "Space Sweep Documentation");
    EXPECT_EQ(halvoraFrameTitles(help).size(), expected.size());

    OpenedURLs opened;
    help.actions()[3]->trigger();
    ASSERT_EQ(opened.urls.size(), 1);
    EXPECT_EQ(opened.urls[0], HalvoraLinks::guides(QStringLiteral("spacesweep")));

    QObject owner;
    QAction* item = HalvoraHelpMenu::makeItem(QStringLiteral("Help"), &owner);
    ASSERT_NE(item->menu(), nullptr);
    EXPECT_EQ(item->text(), "Help");
    EXPECT_EQ(item->menu()->title(), "Help");
    EXPECT_EQ(halvoraFrameTitles(*item->menu()),
              (QStringList{"Space Sweep Documentation", "Space Sweep Guides", "Contact Support", "—", "Halvora Website",
                           "Terms of Use", "Privacy Policy"}));

    // An item without an address opens nothing.
    QAction plain(QStringLiteral("x"));
    static_cast<HalvoraLinkOpener*>(HalvoraHelpMenu::sharedOpener())->open(&plain);
    plain.setData(QStringLiteral("https://not-a-url-object"));
    static_cast<HalvoraLinkOpener*>(HalvoraHelpMenu::sharedOpener())->open(&plain);
    static_cast<HalvoraLinkOpener*>(HalvoraHelpMenu::sharedOpener())->open(nullptr);
    EXPECT_EQ(opened.urls.size(), 1);
}

PlistValue::Dictionary info(std::optional<std::string> shortVersion, std::optional<std::string> build,
                            std::optional<std::string> copyright = std::nullopt)
{
    PlistValue::Dictionary d;
    if (shortVersion) d["CFBundleShortVersionString"] = PlistValue::string(*shortVersion);
    if (build) d["CFBundleVersion"] = PlistValue::string(*build);
    if (copyright) d["NSHumanReadableCopyright"] = PlistValue::string(*copyright);
    return d;
}

TEST(HalvoraAboutView, VersionLine)
{
    EXPECT_EQ(HalvoraAboutView::versionLine(info("2.3.1", "231")), "Version 2.3.1 (231)");
    EXPECT_EQ(HalvoraAboutView::versionLine(info("2.3.1", "2.3.1")), "Version 2.3.1");
    EXPECT_EQ(HalvoraAboutView::versionLine(info(std::nullopt, "57")), "Version 1.0 (57)");
    EXPECT_EQ(HalvoraAboutView::versionLine(info(std::nullopt, std::nullopt)), "Version 1.0");
    PlistValue::Dictionary notText;
    notText["CFBundleShortVersionString"] = PlistValue::integer(3);
    EXPECT_EQ(HalvoraAboutView::versionLine(notText), "Version 1.0");
}

// The bundle's own Info.plist, as the built app finds it beside Contents/MacOS.
TEST(HalvoraBundle, ReadsTheBundlesInfoPlist)
{
    const auto info = HalvoraBundle::readInfoDictionary(std::string(ZENTROL_BUNDLE_OUTPUT) + "/MacOS/Zentrol");
    EXPECT_EQ(HalvoraBundle::infoString(info, "CFBundleIdentifier"), "com.halvora.zentrol");
    EXPECT_TRUE(HalvoraBundle::infoString(info, "CFBundleShortVersionString").has_value());
    EXPECT_TRUE(HalvoraAboutView::versionLine(info).startsWith("Version "));
    EXPECT_TRUE(HalvoraBundle::readInfoDictionary("/nonexistent/MacOS/Zentrol").empty());
}

TEST(HalvoraAboutView, ShowsTheFamilyAndFiveLinksWithoutTheSite)
{
    const RegisteredApp app(QStringLiteral("Zentrol"), QStringLiteral("zentrol"));
    HalvoraAboutView view(QStringLiteral("Zentrol"), QStringLiteral("System monitor"), info("2.3.1", "231"));
    EXPECT_EQ(view.linkTitles(), (QStringList{"Docs", "Guides", "Support", "Terms", "Privacy"}));
    EXPECT_EQ(HalvoraAboutView::familyLine(), QString::fromUtf8("Part of Halvora — 6 apps, one family"));
    EXPECT_FALSE(view.rightsNotice().has_value());
    EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("versionLine"))->text(), "Version 2.3.1 (231)");
    EXPECT_TRUE(view.findChild<QLabel*>(QStringLiteral("versionLine"))->textInteractionFlags() &
                Qt::TextSelectableByMouse);
    EXPECT_EQ(view.width(), 340);

    const HalvoraAboutView empty(QStringLiteral("Zentrol"), QStringLiteral("x"), info("1", "1", ""));
    ASSERT_TRUE(empty.rightsNotice().has_value());
    EXPECT_TRUE(empty.rightsNotice()->isEmpty());

    // A long notice wraps inside the column: the view grows taller, not wider.
    HalvoraAboutView longer(QStringLiteral("Zentrol"), QStringLiteral("System monitor"),
                            info("2.3.1", "231", std::string(30, 'w') + " Copyright © 2025 Halvora. All rights reserved. " +
                                                     "Portions are licensed under their own terms."));
    test::render(&longer);
    EXPECT_EQ(longer.width(), 340);
    EXPECT_GT(longer.height(), test::render(&view).height() / 1);

    OpenedURLs opened;
    const auto links = view.findChildren<HalvoraLinkButton*>();
    ASSERT_EQ(links.size(), 6);  // the site and the five help links
    links[0]->click();
    ASSERT_EQ(opened.urls.size(), 1);
    EXPECT_EQ(opened.urls[0], HalvoraLinks::website());
}

TEST(HalvoraAboutView, RendersInEveryAppearance)
{
    const RegisteredApp app(QStringLiteral("Zentrol"), QStringLiteral("zentrol"));
    for (bool dark : {false, true}) {
        HalvoraAboutView view(QStringLiteral("Zentrol"), QStringLiteral("System monitor"),
                              info("2.3.1", "231", "Copyright © 2025 Halvora. All rights reserved."));
        test::setEnvironment(&view, dark);
        for (qreal scale : {1.0, 2.0}) {
            const QImage image = test::render(&view, scale);
            EXPECT_EQ(image.width(), static_cast<int>(340 * scale));
            test::saveSnapshot(image, QStringLiteral("about-%1@%2x.png").arg(dark ? "dark" : "light").arg(scale));
        }
    }
}

TEST(HalvoraAboutWindow, OneWindowRaisedAgain)
{
    HalvoraAboutWindow* first = HalvoraAboutWindow::show(QStringLiteral("Zentrol"), QStringLiteral("System monitor"),
                                                         QStringLiteral("zentrol-about"));
    HalvoraAboutWindow* second = HalvoraAboutWindow::show(QStringLiteral("Zentrol"), QStringLiteral("System monitor"),
                                                          QStringLiteral("zentrol-about"));
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->windowTitle(), "About Zentrol");
    EXPECT_EQ(first->objectName(), "zentrol-about");
    first->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(HalvoraAboutWindow::current(), nullptr);
}

TEST(SoftGlassTokens, RoleNamesMatchTheScale)
{
    using namespace SoftGlass;
    EXPECT_EQ((std::array{Radius::control, Radius::group, Radius::field, Radius::card, Radius::dock, Radius::panel,
                          Radius::hud}),
              (std::array<qreal, 7>{8, 12, 14, 16, 18, 22, 28}));
    EXPECT_EQ((std::array{Spacing::xxs, Spacing::xs, Spacing::s, Spacing::m, Spacing::l, Spacing::xl, Spacing::xxl}),
              (std::array<qreal, 7>{2, 4, 8, 12, 16, 20, 24}));
    EXPECT_EQ((std::array{Size::iconButton, Size::iconGlyph, Size::capsuleSmall, Size::capsuleRegular,
                          Size::capsuleLarge, Size::segmentHeight, Size::hairline, Size::hairlineIncreasedContrast}),
              (std::array<qreal, 8>{28, 13, 24, 28, 33, 26, 0.5, 1}));
    EXPECT_EQ((std::array{Typography::body, Typography::meta, Typography::timestamp, Typography::keycap}),
              (std::array<qreal, 4>{13, 11, 12, 11}));
    EXPECT_EQ(solidSurface(false), QColor(0xF6, 0xF6, 0xF5));
    EXPECT_EQ(solidSurface(true), QColor(0x28, 0x28, 0x27));
    EXPECT_EQ(cardSurface(true), QColor(0x2A, 0x2A, 0x29));
    EXPECT_EQ(ink(false), QColor(0x15, 0x15, 0x15));
    EXPECT_EQ(inkHover(true), QColor(0xDB, 0xDB, 0xD9));
    EXPECT_EQ(activeColor(false), QColor(0x34, 0xC7, 0x59));
    EXPECT_EQ(Palette::surfaceDark, 0x282827u);
    EXPECT_EQ(Palette::activeDark, 0x30D158u);
    EXPECT_DOUBLE_EQ(concentric(22, 8, 6), 14);
    EXPECT_DOUBLE_EQ(concentric(16, 12, 6), 6);
    EXPECT_DOUBLE_EQ(concentric(16, 10, 6), 6);
    EXPECT_DOUBLE_EQ(concentric(std::nan(""), 1, 6), 6);
    EXPECT_DOUBLE_EQ(Motion::maxHoverScale, 1.02);
}

TEST(SoftGlassTokens, ColoursFromPackedValues)
{
    EXPECT_EQ(SoftRGBA::hex(0x34C759, 1), (SoftRGBA{52 / 255.0, 199 / 255.0, 89 / 255.0, 1}));
    EXPECT_EQ(SoftRGBA::hex(0xAB34C759, 1), SoftRGBA::hex(0x34C759, 1));
    EXPECT_EQ(SoftRGBA::hex(0, 0.5), SoftRGBA::black(0.5));
    EXPECT_EQ(SoftRGBA::hex(0xFFFFFF, 1), SoftRGBA::white(1));
    EXPECT_NE(SoftRGBA::hex(0xFFFFFF, 1), SoftRGBA::hex(0xFFFFFF, 0.9));
    EXPECT_EQ(SoftRGBA::white(1.7).opacity, 1.7);
    EXPECT_EQ(SoftRGBA::black(-0.2).opacity, -0.2);
}

TEST(SoftGlassTokens, RolesBecomeCurvesAndCurvesAnimations)
{
    using SoftGlass::curve;
    for (SoftMotionRole role : allSoftMotionRoles) EXPECT_EQ(curve(role, true), SoftMotionCurve::easeInOut(0.15));
    EXPECT_EQ(curve(SoftMotionRole::dismiss, false), SoftMotionCurve::easeOut(0.2));
    EXPECT_EQ(curve(SoftMotionRole::press, false), SoftMotionCurve::easeOut(0.12));
    EXPECT_EQ(curve(SoftMotionRole::appear, false), SoftMotionCurve::springCurve({0.4, 0.86}));
    EXPECT_EQ(curve(SoftMotionRole::hover, false), SoftMotionCurve::springCurve({0.35, 0.75}));
    EXPECT_EQ(curve(SoftMotionRole::pop, false), SoftMotionCurve::springCurve({0.3, 0.7}));
    EXPECT_EQ(SoftGlass::animation(curve(SoftMotionRole::appear, false)), SoftMotionCurve::springCurve({0.4, 0.86}));
    EXPECT_EQ(SoftGlass::animation(SoftMotionRole::selection, false), SoftMotionCurve::springCurve({0.3, 0.85}));
    EXPECT_EQ(title(HalvoraAppearanceMode::system), "System");
    EXPECT_EQ(title(HalvoraAppearanceMode::dark), "Dark");
    EXPECT_EQ(id(HalvoraAppearanceMode::light), "light");
}

}  // namespace
}  // namespace zentrol

#include "HalvoraFrameTests.moc"
