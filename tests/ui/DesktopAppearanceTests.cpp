#include "zentrol/desktop/DesktopAppearance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>
#include <map>

#include "tests/support/TestSupport.h"
#include "tests/ui/PrivateBus.h"
#include "tests/ui/UiTestSupport.h"

#include "Zentrol/App/AppInstance.h"
#include "Zentrol/App/ZentrolApp.h"
#include "Zentrol/App/ZentrolAppDelegate.h"
#include "Zentrol/App/ZentrolOnboarding.h"
#include "Zentrol/Live/AppWindows.h"
#include "Zentrol/MenuBar/MenuBarController.h"
#include "Zentrol/Views/HUDTheme.h"
#include "core/common/SettingsKeys.h"
#include "core/common/ZentrolPaths.h"
#include "core/widget/WidgetSnapshotFile.h"
#include "halvora/HalvoraContrast.h"
#include "halvora/HalvoraEnvironment.h"
#include "halvora/HalvoraThemeStore.h"
#include "platform/linux/PlistSettingsStore.h"
#include "platform/sim/InMemorySettingsStore.h"
#include "widgets/WidgetAppearance.h"
#include "widgets/WidgetWindow.h"

namespace zentrol {
namespace {

using test::FakePortal;
using test::PortalDesktop;
using test::PrivateBus;

bool waitFor(const std::function<bool()>& done) { return test::waitOnBus(done, 200); }

using test::prefersDark;
using test::prefersLight;

TEST(DesktopAppearance, ReadsThePortalAndFollowsItsChanges)
{
    if (QStandardPaths::findExecutable("dbus-daemon").isEmpty()) GTEST_SKIP() << "no dbus-daemon";
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    auto desktopBus = QDBusConnection::connectToBus(bus.address(), "portal-side");
    auto appBus = QDBusConnection::connectToBus(bus.address(), "app-side");
    FakePortal portal;
    portal.values["org.freedesktop.appearance/color-scheme"] = QVariant::fromValue(uint(1));
    portal.values["org.gnome.desktop.a11y.interface/high-contrast"] = true;
    portal.values["org.gnome.desktop.interface/enable-animations"] = false;
    ASSERT_TRUE(desktopBus.registerObject("/org/freedesktop/portal/desktop", &portal,
                                          QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(desktopBus.registerService("org.freedesktop.portal.Desktop"));

    InMemorySettingsStore settings;
    DesktopAppearance appearance(&settings, appBus);
    ASSERT_TRUE(waitFor([&] { return appearance.state().reduceMotion; }));
    EXPECT_TRUE(appearance.state().prefersDark);
    EXPECT_TRUE(appearance.state().increaseContrast);
    EXPECT_FALSE(appearance.state().reduceTransparency);

    QSignalSpy changed(&appearance, &DesktopAppearance::changed);
    auto signal = QDBusMessage::createSignal("/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings",
                                             "SettingChanged");
    signal << QString("org.freedesktop.appearance") << QString("color-scheme")
           << QVariant::fromValue(QDBusVariant(QVariant::fromValue(uint(2))));
    ASSERT_TRUE(desktopBus.send(signal));
    ASSERT_TRUE(waitFor([&] { return !appearance.state().prefersDark; }));
    EXPECT_GE(changed.count(), 1);

    // The user's settings win over the desktop, in both directions.
    settings.setBool(SettingsKeys::reduceMotion, false);
    settings.setBool(SettingsKeys::reduceTransparency, true);
    ASSERT_TRUE(waitFor([&] { return changed.count() >= 2; }));
    EXPECT_FALSE(appearance.state().reduceMotion);
    EXPECT_TRUE(appearance.state().reduceTransparency);
    EXPECT_TRUE(appearance.desktopState().reduceMotion);

    HalvoraEnvironment::follow(appearance);
    EXPECT_TRUE(HalvoraEnvironment::process().reduceTransparency);
    EXPECT_TRUE(HalvoraEnvironment::process().increasedContrast);
    settings.setBool(SettingsKeys::reduceTransparency, false);
    ASSERT_TRUE(waitFor([&] { return !HalvoraEnvironment::process().reduceTransparency; }));
    HalvoraEnvironment::setDesktop({});

    QDBusConnection::disconnectFromBus("portal-side");
    QDBusConnection::disconnectFromBus("app-side");
}

TEST(DesktopAppearance, WithoutAPortalEverythingIsOff)
{
    InMemorySettingsStore settings;
    settings.setBool(SettingsKeys::increaseContrast, true);
    DesktopAppearance appearance(&settings, QDBusConnection("not-connected"));
    EXPECT_EQ(appearance.state(), (DesktopAppearanceState{false, true, false, false}));
    EXPECT_EQ(appearance.desktopState(), DesktopAppearanceState{});
}

TEST(DesktopAppearance, SaysGnomesSchemeFromItsPrintedSettings)
{
    struct Case {
        const char* name;
        QString scheme, theme;
        std::optional<bool> dark;
    };
    const Case cases[] = {
        {"prefers dark", "'prefer-dark'", "'Adwaita'", true},
        {"prefers light over a dark theme", "'prefer-light'", "'Adwaita-dark'", false},
        {"no preference: the theme's name", "'default'", "'Adwaita-dark'", true},
        {"no preference, a light theme", "'default'", "'Adwaita'", false},
        {"a GNOME before the key", "", "'Yaru:dark'", true},
        {"the inverse high-contrast theme", "'default'", "'HighContrastInverse'", true},
        {"nothing printed", "", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DesktopAppearance::gnomePrefersDark(c.scheme, c.theme), c.dark);
    }
}

// Where no portal answers, GNOME's own settings say the scheme and high
// contrast, read with the real gsettings from the user's dconf database and
// read again when dconf's writer says they changed.
TEST(DesktopAppearance, WithoutAPortalGnomesOwnSettingsSayItAndTheirChangesAreFollowed)
{
    const QString dconf = QStringLiteral("/usr/libexec/dconf-service");
    if (QStandardPaths::findExecutable("dbus-daemon").isEmpty()) GTEST_SKIP() << "no dbus-daemon";
    if (QStandardPaths::findExecutable("gsettings").isEmpty() || !QFile::exists(dconf))
        GTEST_SKIP() << "needs gsettings and dconf-service (packages libglib2.0-bin, dconf-service)";
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    test::TempDir home;
    // The settings of a user of this folder: gsettings run by the reader finds them there.
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME"), savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(home.file("config")));
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(home.file("runtime")));
    std::filesystem::create_directories(home.file("runtime"));
    ::chmod(home.file("runtime").c_str(), 0700);
    const auto restore = qScopeGuard([&] {
        savedConfig.isNull() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", savedConfig);
        savedRuntime.isNull() ? qunsetenv("XDG_RUNTIME_DIR") : qputenv("XDG_RUNTIME_DIR", savedRuntime);
    });
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());
    QProcess writer;
    writer.setProcessEnvironment(environment);
    writer.start(dconf, {});
    ASSERT_TRUE(writer.waitForStarted(5000));
    const auto endWriter = qScopeGuard([&] {
        writer.kill();
        writer.waitForFinished(5000);
    });
    // The user's switch in GNOME's settings, written through dconf.
    const auto set = [&](const QString& schema, const QString& key, const QString& value) {
        QProcess gsettings;
        gsettings.setProcessEnvironment(environment);
        gsettings.start("gsettings", {"set", schema, key, value});
        // dconf's writer answers on the bus this thread serves too.
        return test::waitOnBus([&] { return gsettings.state() == QProcess::NotRunning; }, 3000) &&
               gsettings.exitCode() == 0;
    };
    ASSERT_TRUE(set("org.gnome.desktop.interface", "color-scheme", "prefer-dark"));
    ASSERT_TRUE(set("org.gnome.desktop.a11y.interface", "high-contrast", "true"));

    // A bus with no portal on it.
    auto appBus = QDBusConnection::connectToBus(bus.address(), "gnome-app-side");
    const auto disconnect = qScopeGuard([] { QDBusConnection::disconnectFromBus("gnome-app-side"); });
    InMemorySettingsStore settings;
    DesktopAppearance appearance(&settings, appBus);
    ASSERT_TRUE(waitFor([&] { return !appearance.isReading(); }));
    EXPECT_TRUE(appearance.state().prefersDark);
    EXPECT_TRUE(appearance.state().increaseContrast);

    ASSERT_TRUE(set("org.gnome.desktop.interface", "color-scheme", "default"));
    ASSERT_TRUE(test::waitOnBus([&] { return !appearance.state().prefersDark; }, 1000)) << "followed";
    ASSERT_TRUE(set("org.gnome.desktop.interface", "gtk-theme", "Adwaita-dark"));
    ASSERT_TRUE(test::waitOnBus([&] { return appearance.state().prefersDark; }, 1000)) << "the theme's name";
}

// --- The composed app and the widget follow the desktop -----------------------------

// The colour most of an image has: what its window is filled with.
QColor mostOf(const QImage& image)
{
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) ++counts[image.pixel(x, y) | 0xFF000000u];
    const auto most = std::max_element(counts.begin(), counts.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    return counts.empty() ? QColor() : QColor(most->first);
}
bool looksDark(QWidget* widget) { return mostOf(test::render(widget)).lightnessF() < 0.3; }
bool looksLight(QWidget* widget) { return mostOf(test::render(widget)).lightnessF() > 0.7; }

// "System" chosen in Settings › Appearance: the main window, the menu bar's
// popover and the Settings window take the desktop's scheme at launch and
// whenever the desktop switches, and its high contrast; a Light or Dark
// choice stays as chosen whatever the desktop does.
TEST(DesktopFollow, TheComposedAppFollowsTheDesktopWhileSystemIsChosen)
{
    if (QStandardPaths::findExecutable("dbus-daemon").isEmpty()) GTEST_SKIP() << "no dbus-daemon";
    test::ScopedZentrolHome home;
    {
        PlistSettingsStore settings(ZentrolPaths::settingsFile());
        (void)settings.setBool(OnboardingWindowHost::defaultsKey, true);
        (void)settings.setBool(SettingsKeys::menuBarDashboardVisible, true);
    }
    HalvoraThemeStore& store = HalvoraThemeStore::shared();
    PortalDesktop desktop(QStringLiteral("follow-portal"),
                          {{"org.freedesktop.appearance/color-scheme", QVariant::fromValue(prefersDark)}});
    ASSERT_TRUE(desktop.serving);
    AppInstance instance;
    ASSERT_TRUE(instance.listen());
    ZentrolApp::Options options{{}, {}, false, {}, desktop.bus.address().toStdString()};
    ZentrolApp app(options);
    ASSERT_EQ(store.mode(), HalvoraAppearanceMode::system);
    app.launch(instance);
    const auto restore = qScopeGuard([&] {
        store.setMode(HalvoraAppearanceMode::system);
        OnboardingWindowHost::shared().finish();
    });
    QWidget* main = app.windows().window(AppWindows::mainID);
    ASSERT_TRUE(main);
    app.windows().openWindow(AppWindows::settingsID);
    QWidget* settingsWindow = app.windows().window(AppWindows::settingsID);
    ASSERT_TRUE(settingsWindow);
    auto* menuBar = qobject_cast<MenuBarController*>(app.delegate().menuBar());
    ASSERT_TRUE(menuBar);
    ASSERT_TRUE(menuBar->toggleDropdown());
    QWidget* popover = menuBar->popover();
    ASSERT_TRUE(popover);
    const std::vector<std::pair<const char*, QWidget*>> surfaces{
        {"main window", main}, {"popover", popover}, {"Settings", settingsWindow}};
    const auto allDark = [&](bool dark) {
        for (const auto& [name, widget] : surfaces) {
            SCOPED_TRACE(name);
            EXPECT_EQ(HUDTheme::of(widget).dark, dark);
            EXPECT_EQ(widget->palette().color(QPalette::Window).lightnessF() < 0.5, dark) << "the palette it draws with";
            EXPECT_TRUE(dark ? looksDark(widget) : looksLight(widget)) << "what it shows";
        }
    };

    // At launch: the desktop prefers dark.
    ASSERT_TRUE(waitFor([&] { return HUDTheme::of(main).dark; })) << "the desktop's scheme at launch";
    allDark(true);
    test::saveSnapshot(test::render(popover), QStringLiteral("desktop-follow-popover-dark.png"));

    // Live: the desktop switches to light, then asks for high contrast.
    desktop.scheme(prefersLight);
    ASSERT_TRUE(waitFor([&] { return !HUDTheme::of(main).dark; })) << "the switch followed";
    allDark(false);
    test::saveSnapshot(test::render(popover), QStringLiteral("desktop-follow-popover-light.png"));
    desktop.change("org.gnome.desktop.a11y.interface", "high-contrast", true);
    ASSERT_TRUE(waitFor([&] { return HalvoraEnvironment::of(main).increasedContrast; }));
    EXPECT_TRUE(HalvoraEnvironment::of(popover).increasedContrast);

    // An explicit choice stays as chosen.
    store.setMode(HalvoraAppearanceMode::light);
    desktop.scheme(prefersDark);
    ASSERT_TRUE(waitFor([] { return HalvoraEnvironment::desktop().prefersDark; })) << "the desktop switched";
    allDark(false);
    store.setMode(HalvoraAppearanceMode::dark);
    desktop.scheme(prefersLight);
    ASSERT_TRUE(waitFor([] { return !HalvoraEnvironment::desktop().prefersDark; }));
    allDark(true);
    // And System follows again.
    store.setMode(HalvoraAppearanceMode::system);
    QCoreApplication::processEvents();
    allDark(false);
}

const QString builtWidget() { return QString::fromLatin1(ZENTROL_BUNDLE_OUTPUT) + "/PlugIns/zentrol-widgets"; }

// The widget program in its automatic appearance draws in the desktop's
// scheme as its portal says it at launch; an appearance asked for stays.
TEST(DesktopFollow, TheWidgetProgramDrawsInTheDesktopsScheme)
{
    if (!QFile::exists(builtWidget())) GTEST_SKIP() << "the widget program isn't built";
    if (QStandardPaths::findExecutable("dbus-daemon").isEmpty()) GTEST_SKIP() << "no dbus-daemon";
    PortalDesktop desktop(QStringLiteral("widget-portal"),
                          {{"org.freedesktop.appearance/color-scheme", QVariant::fromValue(prefersDark)}});
    ASSERT_TRUE(desktop.serving);
    test::TempDir dir;
    const auto render = [&](const QString& appearance) {
        const QString png = QString::fromStdString(dir.file(appearance.toStdString() + ".png"));
        QProcess widget;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DBUS_SESSION_BUS_ADDRESS", desktop.bus.address());
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        widget.setProcessEnvironment(environment);
        widget.setProcessChannelMode(QProcess::MergedChannels);
        widget.start(builtWidget(), {"--family", "small", "--appearance", appearance, "--png", png, "--container",
                                     QString::fromStdString(dir.path())});
        // The portal answers from this thread.
        EXPECT_TRUE(test::waitOnBus([&] { return widget.state() == QProcess::NotRunning; }, 3000));
        EXPECT_EQ(widget.exitCode(), 0) << widget.readAll().toStdString();
        return QImage(png);
    };
    const QImage automatic = render("auto");
    ASSERT_FALSE(automatic.isNull());
    EXPECT_EQ(mostOf(automatic), widgets::WidgetTheme{true}.background()) << "the desktop prefers dark";
    EXPECT_EQ(mostOf(render("light")), widgets::WidgetTheme{false}.background()) << "asked for light";
    desktop.scheme(prefersLight);
    EXPECT_EQ(mostOf(render("auto")), widgets::WidgetTheme{false}.background()) << "the desktop prefers light";
}

// The shown widget redraws in the desktop's new scheme and contrast as the
// desktop switches; one asked to be dark stays dark.
TEST(DesktopFollow, TheShownWidgetFollowsTheDesktop)
{
    if (QStandardPaths::findExecutable("dbus-daemon").isEmpty()) GTEST_SKIP() << "no dbus-daemon";
    PortalDesktop desktop(QStringLiteral("shown-widget-portal"),
                          {{"org.freedesktop.appearance/color-scheme", QVariant::fromValue(prefersLight)}});
    ASSERT_TRUE(desktop.serving);
    auto appBus = QDBusConnection::connectToBus(desktop.bus.address(), "shown-widget-side");
    const auto disconnect = qScopeGuard([] { QDBusConnection::disconnectFromBus("shown-widget-side"); });
    DesktopAppearance reader(nullptr, appBus);
    ASSERT_TRUE(waitFor([&] { return !reader.isReading(); }));

    test::TempDir dir;
    widgets::WidgetTimelineHost host(widgets::SnapshotProvider(dir.path()));
    widgets::WidgetOptions automatic, dark;
    dark.appearance = widgets::WidgetOptions::Appearance::dark;
    widgets::WidgetAppearance followed(automatic, &reader), held(dark, &reader);
    widgets::WidgetWindow window(host, widgets::WidgetFamily::small, [&] { return followed.theme(); }, {});
    followed.redraw(&window);
    window.show();
    QSignalSpy redrawn(&followed, &widgets::WidgetAppearance::changed);
    EXPECT_FALSE(window.view().theme().dark);

    desktop.scheme(prefersDark);
    ASSERT_TRUE(waitFor([&] { return window.view().theme().dark; }));
    EXPECT_GE(redrawn.count(), 1) << "the window is told to redraw";
    EXPECT_TRUE(held.theme().dark);
    desktop.change("org.gnome.desktop.a11y.interface", "high-contrast", true);
    ASSERT_TRUE(waitFor([&] { return window.view().theme().highContrast; }));
    desktop.scheme(prefersLight);
    ASSERT_TRUE(waitFor([&] { return !window.view().theme().dark; }));
    EXPECT_TRUE(held.theme().dark) << "asked for dark, it stays dark";
}

}  // namespace
}  // namespace zentrol

