// Renders the app's own windows in light and dark at 1x and 2x to
// $ZENTROL_UI_SNAPSHOT_DIR (when set) for a person to look at, and checks
// what can be checked without eyes: nothing is drawn outside its window and
// the texts fit.
#include <gtest/gtest.h>

#include <QApplication>
#include <QVBoxLayout>

#include "Zentrol/App/ZentrolAppIcon.h"
#include "Zentrol/Live/ZentrolNavigation.h"
#include "Zentrol/App/ZentrolOnboarding.h"
#include "Zentrol/App/OnboardingParts.h"
#include "Zentrol/Live/CommandLineToolInstaller.h"
#include "Zentrol/Settings/SettingsPanes.h"
#include "Zentrol/Settings/SettingsWindow.h"
#include "platform/linux/XdgAutostartLoginItem.h"
#include "tests/support/TestSupport.h"
#include "halvora/HalvoraAboutView.h"
#include "halvora/HalvoraLabel.h"
#include "tests/ui/MonitorFakes.h"
#include "tests/ui/UiTestSupport.h"

namespace zentrol {
namespace {

void renderAll(QWidget* window, const std::string& name) { test::renderLooks(window, name, {.labelsFit = true}); }

// The app's own icon while a window of it is drawn, as main() sets it.
struct AppIconInUse {
    QIcon previous = QApplication::windowIcon();
    AppIconInUse() { QApplication::setWindowIcon(ZentrolAppIcon::icon()); }
    ~AppIconInUse() { QApplication::setWindowIcon(previous); }
};

TEST(AppWindowsGallery, OnboardingPages)
{
    AppIconInUse icon;
    test::MonitorRig rig;
    MonitorSnapshot s = rig.snapshot(0.1);
    s.includesProcesses = true;
    s.restrictedCount = 3;
    rig.monitor->apply(s);
    for (int page = 0; page < 2; ++page) {
        SCOPED_TRACE(page);
        QWidget window;
        window.setFixedSize(640, 480);
        auto* state = new OnboardingState(&window);
        auto* prefs = new ZentrolOnboardingPrefs(rig.settings, &window);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new ZentrolOnboardingView(*rig.monitor, state, prefs, [] {}));
        state->setPage(page);
        renderAll(&window, "onboarding-page" + std::to_string(page));
        if (page == 1) {
            const auto rows = window.findChildren<StatusRow*>();
            ASSERT_EQ(rows.size(), 4);
            EXPECT_EQ(rows[0]->statusLabel(), "3 show —");
            EXPECT_EQ(rows[1]->statusLabel(), "Off");
            EXPECT_EQ(rows[1]->detail(), "Above 80 % for 30s.");
            EXPECT_EQ(rows[3]->statusLabel(), "Shown");
            // The CPU switch keeps the rule's threshold and duration.
            auto* cpuSwitch = rows[1]->findChild<OnboardingSwitch*>();
            ASSERT_NE(cpuSwitch, nullptr);
            emit cpuSwitch->toggled(true);
            EXPECT_TRUE(rig.monitor->alertRules().rule(AlertKind::cpu).isEnabled);
            EXPECT_EQ(rows[1]->statusLabel(), "On");
            emit cpuSwitch->toggled(false);
            EXPECT_EQ(rows[1]->statusLabel(), "Off");
            EXPECT_EQ(rig.monitor->alertRules().rule(AlertKind::cpu).threshold, 80);
            // The notifications row in each state the desktop can answer with.
            EXPECT_EQ(rows[2]->statusLabel(), "Checking…") << "nobody asked yet";
            const struct {
                OnboardingState::NotificationPermission permission;
                const char* name;
                const char* label;
            } states[] = {{OnboardingState::NotificationPermission::notDetermined, "not-set", "Not set"},
                          {OnboardingState::NotificationPermission::allowed, "allowed", "Allowed"},
                          {OnboardingState::NotificationPermission::denied, "off", "Off"}};
            for (const auto& st : states) {
                state->setNotifications(st.permission);
                EXPECT_EQ(rows[2]->statusLabel(), st.label);
                renderAll(&window, std::string("onboarding-notifications-") + st.name);
            }
        }
    }
}

TEST(AppWindowsGallery, SettingsAndAbout)
{
    AppIconInUse icon;
    test::MonitorRig rig;
    test::TempDir config;
    XdgAutostartLoginItem loginItem(config.path(), "/opt/Zentrol.app/Contents/MacOS/Zentrol");
    CommandLineToolInstaller installer({config.file("Zentrol.app/Contents/Helpers/zentrol"), config.path(),
                                        config.file("bin")},
                                       {}, {});
    SettingsContext context{*rig.monitor, *rig.timeline, rig.settings, loginItem, installer, config.path()};
    SettingsWindow settings(context);
    renderAll(&settings, "settings-window");
    HalvoraAboutWindow about(QStringLiteral("Zentrol"), QStringLiteral("System monitor"));
    about.setAttribute(Qt::WA_DeleteOnClose, false);
    renderAll(&about, "about-window");
    EXPECT_EQ(about.windowTitle(), "About Zentrol");
}

}  // namespace
}  // namespace zentrol
