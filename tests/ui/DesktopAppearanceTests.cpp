#include "zentrol/desktop/DesktopAppearance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"
#include "tests/ui/PrivateBus.h"

#include "core/common/SettingsKeys.h"
#include "halvora/HalvoraEnvironment.h"
#include "platform/sim/InMemorySettingsStore.h"

namespace zentrol {
namespace {

// The portal's settings interface, as a desktop serves it.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    QVariantMap values;

public slots:
    QDBusVariant Read(const QString& ns, const QString& key)
    {
        // Old portals answer with the value wrapped twice.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(values.value(ns + "/" + key))));
    }
};

using test::PrivateBus;

bool waitFor(const std::function<bool()>& done) { return test::waitOnBus(done, 200); }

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

}  // namespace
}  // namespace zentrol

#include "DesktopAppearanceTests.moc"
