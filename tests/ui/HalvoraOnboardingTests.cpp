// The kit's paged onboarding: pager, model, shell, view, presenter and the
// key monitor.
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "halvora/SoftCapsuleButton.h"
#include "halvora/HalvoraLabel.h"
#include "halvora/HalvoraLinks.h"
#include "halvora/HalvoraThemeColor.h"
#include "halvora/HalvoraOnboardingPager.h"
#include "halvora/HalvoraOnboardingPresenter.h"
#include "halvora/HalvoraOnboardingView.h"
#include "platform/sim/InMemorySettingsStore.h"
#include "tests/ui/UiTestSupport.h"

namespace zentrol {
namespace {

using Pager = HalvoraOnboardingPager;
using Action = Pager::Action;
using Key = Pager::Key;
using Direction = Pager::Direction;

TEST(HalvoraOnboardingPager, BuildsWithinBounds)
{
    struct Case {
        int64_t count, page, wantCount, wantPage;
    };
    for (const Case c : {Case{0, 5, 1, 0}, Case{-3, 0, 1, 0}, Case{3, -2, 3, 0}, Case{3, 9, 3, 2}, Case{1, 0, 1, 0},
                         Case{2, 1, 2, 1}}) {
        SCOPED_TRACE(std::to_string(c.count) + "/" + std::to_string(c.page));
        const Pager p(c.count, c.page);
        EXPECT_EQ(p.pageCount, c.wantCount);
        EXPECT_EQ(p.page, c.wantPage);
        EXPECT_EQ(p.direction, Direction::forward);
    }
    EXPECT_EQ(Pager::clamp(7, 0), 0);
    EXPECT_EQ(Pager(3, 0).position(), (std::pair<int64_t, int64_t>{1, 3}));
}

TEST(HalvoraOnboardingPager, MovesAndRemembersTheDirection)
{
    Pager p(3, 2);
    EXPECT_FALSE(p.next());
    EXPECT_EQ(p, Pager(3, 2));
    EXPECT_TRUE(p.back());
    EXPECT_EQ(p.page, 1);
    EXPECT_EQ(p.direction, Direction::backward);
    p.go(1);
    EXPECT_EQ(p.direction, Direction::backward) << "no move keeps the direction";

    Pager q(3, 0);
    q.go(99);
    EXPECT_EQ(q.page, 2);
    EXPECT_EQ(q.direction, Direction::forward);
    q.go(-5);
    EXPECT_EQ(q.page, 0);
    EXPECT_EQ(q.direction, Direction::backward);
}

TEST(HalvoraOnboardingPager, KeysByPage)
{
    struct Case {
        const char* name;
        Pager pager;
        std::array<Action, 4> actions;  // left, right, return, escape
    };
    const std::vector<Case> cases = {
        {"first of three", Pager(3, 0), {Action::none, Action::next, Action::next, Action::dismiss}},
        {"middle", Pager(3, 1), {Action::back, Action::next, Action::next, Action::dismiss}},
        {"last", Pager(3, 2), {Action::back, Action::none, Action::finish, Action::dismiss}},
        {"only page", Pager(1, 0), {Action::none, Action::none, Action::finish, Action::dismiss}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (size_t i = 0; i < Pager::allKeys.size(); ++i) {
            EXPECT_EQ(c.pager.action(Pager::allKeys[i]), c.actions[i]);
            const Action monitored = c.pager.monitoredAction(Pager::allKeys[i], false);
            EXPECT_EQ(monitored, Pager::allKeys[i] == Key::returnKey ? Action::none : c.actions[i]);
            EXPECT_EQ(c.pager.monitoredAction(Pager::allKeys[i], true), Action::none);
        }
    }
    EXPECT_TRUE(Pager::continueIsPrimary(false, 3));
    EXPECT_TRUE(Pager::continueIsPrimary(true, 0));
    EXPECT_FALSE(Pager::continueIsPrimary(true, 1));
}

HalvoraOnboardingPermission permission(const QString& id, HalvoraOnboardingPermissionState state,
                                       bool withAction = true)
{
    HalvoraOnboardingPermission p{id, id + " title", "Why it matters.", "bell", state, std::nullopt, {}};
    if (withAction) {
        p.actionTitle = QStringLiteral("Allow");
        p.action = [](HalvoraOnboardingModel& m) { m.refreshSoon(); };
    }
    return p;
}

TEST(HalvoraOnboardingModel, NeedsActionOnlyWhenNotYetWithAnAction)
{
    using S = HalvoraOnboardingPermissionState;
    EXPECT_TRUE(permission("a", S::notYet).needsAction());
    EXPECT_FALSE(permission("a", S::granted).needsAction());
    EXPECT_FALSE(permission("a", S::askedOnFirstUse).needsAction());
    EXPECT_FALSE(permission("a", S::notYet, false).needsAction());
    auto titleOnly = permission("a", S::notYet, false);
    titleOnly.actionTitle = QStringLiteral("Allow");
    EXPECT_FALSE(titleOnly.needsAction());
}

TEST(HalvoraOnboardingModel, AsksTheProbeAgainOnActivation)
{
    using S = HalvoraOnboardingPermissionState;
    std::vector<HalvoraOnboardingPermission> answer = {};
    int asked = 0;
    HalvoraOnboardingModel model([&] {
        ++asked;
        return answer;
    });
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(model.permissions().empty());
    answer = {permission("b", S::notYet), permission("a", S::granted)};
    model.applicationDidBecomeActive();
    ASSERT_EQ(model.permissions().size(), 2u);
    EXPECT_EQ(model.permissions()[0].id, "b");
    EXPECT_EQ(model.pendingPermissionCount(), 1);
    answer = {permission("a", S::granted)};
    model.refreshSoon();
    EXPECT_EQ(model.permissions().size(), 2u) << "not before the current event ends";
    QCoreApplication::processEvents();
    EXPECT_EQ(model.permissions().size(), 1u);

    HalvoraOnboardingModel fixed(7, {permission("x", S::notYet)});
    EXPECT_EQ(fixed.page(), 2);
    fixed.refresh();
    EXPECT_EQ(fixed.permissions().size(), 1u);
    EXPECT_EQ(HalvoraOnboardingModel(-1, {}).page(), 0);
    HalvoraOnboardingModel::openSystemSettings(QStringLiteral("not a url"));  // opens nothing, says nothing
}

// A shell over an owned page number, with the calls it makes counted.
struct ShellHarness {
    int64_t page = 0;
    int finished = 0;
    int dismissed = 0;
    std::unique_ptr<HalvoraOnboardingShell> shell;

    ShellHarness(int64_t count, int64_t start, bool withDismiss)
        : page(start)
    {
        std::function<void()> dismiss;
        if (withDismiss) dismiss = [this] { ++dismissed; };
        shell = std::make_unique<HalvoraOnboardingShell>(
            HalvoraPageBinding{[this] { return page; }, [this](int64_t p) { page = p; }}, count,
            QStringLiteral("Start Using Zentrol"), true, [this] { ++finished; }, dismiss,
            [](int64_t index) { return new QLabel(QStringLiteral("Page %1").arg(index)); });
        shell->resize(640, 480);
    }

    void key(int code) { QTest::keyClick(shell.get(), static_cast<Qt::Key>(code)); }
    int dots() const { return shell->pager().pageCount; }
};

TEST(HalvoraOnboardingShell, OnePageFinishesAndDismisses)
{
    ShellHarness h(1, 0, false);
    EXPECT_EQ(h.shell->backButton(), nullptr);
    ASSERT_NE(h.shell->forwardButton(), nullptr);
    EXPECT_EQ(h.shell->forwardButton()->text(), "Start Using Zentrol");
    h.key(Qt::Key_Left);
    h.key(Qt::Key_Right);
    EXPECT_EQ(h.page, 0);
    EXPECT_EQ(h.finished, 0);
    h.key(Qt::Key_Escape);
    EXPECT_EQ(h.finished, 1) << "without a dismiss action Escape finishes";
    h.key(Qt::Key_Return);
    EXPECT_EQ(h.finished, 2);

    ShellHarness d(1, 0, true);
    d.key(Qt::Key_Escape);
    EXPECT_EQ(d.dismissed, 1);
    EXPECT_EQ(d.finished, 0);
}

TEST(HalvoraOnboardingShell, ArrowsPageAndTheLastPageFinishes)
{
    ShellHarness h(3, 0, true);
    EXPECT_EQ(h.shell->forwardButton()->text(), "Continue");
    h.key(Qt::Key_Left);
    EXPECT_EQ(h.page, 0);
    h.key(Qt::Key_Right);
    EXPECT_EQ(h.page, 1);
    EXPECT_EQ(h.shell->direction(), Direction::forward);
    ASSERT_NE(h.shell->backButton(), nullptr);
    h.shell->backButton()->click();
    EXPECT_EQ(h.page, 0);
    EXPECT_EQ(h.shell->direction(), Direction::backward);
    h.key(Qt::Key_Return);
    h.key(Qt::Key_Return);
    EXPECT_EQ(h.page, 2);
    h.key(Qt::Key_Right);
    EXPECT_EQ(h.page, 2);
    EXPECT_EQ(h.shell->forwardButton()->text(), "Start Using Zentrol");
    h.key(Qt::Key_Return);
    EXPECT_EQ(h.finished, 1);
    // Modifier keys are not navigation.
    QTest::keyClick(h.shell.get(), Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(h.page, 2);
}

TEST(HalvoraOnboardingShell, ABoundPageBeyondTheEndShowsTheLastPage)
{
    ShellHarness h(3, 5, true);
    EXPECT_EQ(h.shell->pager().page, 2);
    EXPECT_EQ(qobject_cast<QLabel*>(h.shell->currentPage())->text(), "Page 2");
    EXPECT_EQ(h.shell->forwardButton()->text(), "Start Using Zentrol");
}

TEST(HalvoraOnboardingMotion, SlidesInUnlessMotionIsReduced)
{
    EXPECT_EQ(HalvoraOnboardingMotion::insertionOffset(Direction::forward, false), 24);
    EXPECT_EQ(HalvoraOnboardingMotion::insertionOffset(Direction::backward, false), -24);
    EXPECT_EQ(HalvoraOnboardingMotion::insertionOffset(Direction::backward, true), 0);
    EXPECT_EQ(HalvoraOnboardingMotion::curve(false), SoftMotionCurve::springCurve({0.3, 0.85}));
    EXPECT_EQ(HalvoraOnboardingMotion::curve(true), SoftMotionCurve::easeInOut(0.15));

    ShellHarness h(3, 0, true);
    test::setEnvironment(h.shell.get(), false, false, true);
    test::render(h.shell.get());
    h.key(Qt::Key_Right);
    EXPECT_TRUE(h.shell->isTransitioning());
    test::advanceClock(0.2);
    EXPECT_FALSE(h.shell->isTransitioning()) << "a 0.15 s cross-fade";
}

HalvoraOnboardingContent content(bool withTip = true)
{
    HalvoraOnboardingContent c;
    c.appName = QStringLiteral("Zentrol");
    c.tagline = QStringLiteral("See what your computer is doing, and why, from the menu bar.");
    c.highlights = {{"waveform", "Live CPU, memory, disk and network readings with an hour of history."},
                    {"bell", "Alerts when an app runs hot for too long — and one click to quiet it."},
                    {"magnifyingglass", "Inspect any process: its files, ports, children and signature."}};
    c.permissionsIntro = QStringLiteral(
        "Zentrol works without any of these. Each one unlocks a little more; you can change them later in Settings.");
    if (withTip) c.tip = QStringLiteral("Tip: press Control-Option-Space anywhere to open the command palette.");
    return c;
}

TEST(HalvoraOnboardingView, ContinueStepsBackWhileAPermissionWaits)
{
    using S = HalvoraOnboardingPermissionState;
    S notifications = S::notYet;
    HalvoraOnboardingModel model([&] {
        return std::vector{permission("notifications", notifications), permission("helper", S::askedOnFirstUse, false)};
    });
    int finished = 0;
    HalvoraOnboardingView view(model, content(), [&] { ++finished; });
    EXPECT_EQ(view.size(), HalvoraOnboardingView::viewSize);
    HalvoraOnboardingShell* shell = view.shell();
    EXPECT_EQ(shell->forwardButton()->text(), "Continue");
    model.setPage(1);
    ASSERT_EQ(view.pendingPermissionCount(), 1);
    auto kind = [&] { return qobject_cast<SoftCapsuleButton*>(shell->forwardButton())->prominence(); };
    EXPECT_EQ(kind(), SoftCapsuleButton::Prominence::secondary) << "Continue steps back while a permission waits";
    // The permission row's button is the primary one on this page.
    const auto rows = view.findChildren<PermissionRow*>();
    ASSERT_EQ(rows.size(), 2);
    ASSERT_NE(rows[0]->actionButton(), nullptr);
    EXPECT_EQ(rows[0]->actionButton()->toolTip(), "Allow for notifications title");
    EXPECT_EQ(rows[1]->actionButton(), nullptr);

    notifications = S::granted;
    model.applicationDidBecomeActive();
    EXPECT_EQ(view.pendingPermissionCount(), 0);
    EXPECT_EQ(kind(), SoftCapsuleButton::Prominence::accent);

    model.setPage(2);
    EXPECT_EQ(shell->forwardButton()->text(), "Start Using Zentrol");
    shell->forwardButton()->click();
    EXPECT_EQ(finished, 1);
}

// Every page in both appearances, at 1× and 2×, for a person to look at.
TEST(HalvoraOnboardingView, RendersEveryPage)
{
    using S = HalvoraOnboardingPermissionState;
    HalvoraAppIdentity::registerIdentity(QStringLiteral("Zentrol"), QStringLiteral("zentrol"));
    HalvoraOnboardingModel model([] {
        auto notifications = permission("Notifications", S::notYet);
        notifications.title = QStringLiteral("Notifications");
        notifications.detail = QStringLiteral("Alerts about runaway apps and low batteries.");
        notifications.systemImage = QStringLiteral("bell");
        auto helper = permission("Enhanced Access", S::granted);
        helper.title = QStringLiteral("Enhanced Access");
        helper.detail = QStringLiteral("Reads system processes and unlocks fan control.");
        helper.systemImage = QStringLiteral("gearshape");
        auto login = permission("Start at Login", S::askedOnFirstUse, false);
        login.title = QStringLiteral("Start at Login");
        login.detail = QStringLiteral("Keeps readings and alerts running after a restart.");
        login.systemImage = QStringLiteral("display");
        return std::vector{notifications, helper, login};
    });
    HalvoraOnboardingContent c = content();
    c.finalPageAccessory = [] {
        auto* l = new HalvoraLabel(QStringLiteral("You’re all set. Zentrol lives in the menu bar."),
                                   HalvoraLabel::systemFont(15));
        l->setColor([l](const HalvoraEnvironment&) {
            return HalvoraThemeColor::resolve(HalvoraThemeColor::Token::text, l);
        });
        return static_cast<QWidget*>(l);
    };
    HalvoraOnboardingView view(model, c, [] {});
    for (bool dark : {false, true}) {
        test::setEnvironment(&view, dark);
        for (int64_t page = 0; page < 3; ++page) {
            model.setPage(page);
            test::advanceClock(1.5);
            for (qreal scale : {1.0, 2.0}) {
                const QImage image = test::render(&view, scale);
                EXPECT_EQ(image.size(), QSize(640, 480) * scale);
                test::saveSnapshot(image, QStringLiteral("onboarding-%1-%2@%3x.png")
                                              .arg(page)
                                              .arg(dark ? "dark" : "light")
                                              .arg(scale));
            }
        }
    }
}

TEST(HalvoraOnboardingPresenter, ShowsOncePerKey)
{
    InMemorySettingsStore settings;
    int made = 0;
    HalvoraOnboardingPresenter presenter(settings, QStringLiteral("zentrol.test.onboardingShown"),
                                         QStringLiteral("Welcome"), QSize(640, 480), [&](std::function<void()> close) {
                                             ++made;
                                             auto* w = new QWidget;
                                             QObject::connect(w, &QObject::objectNameChanged, w, [close] { close(); });
                                             return w;
                                         });
    EXPECT_FALSE(presenter.hasBeenShown());
    presenter.showIfNeeded();
    presenter.showIfNeeded();
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(presenter.hasBeenShown());
    QWidget* first = presenter.window();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->windowTitle(), "Welcome");
    EXPECT_EQ(first->size(), QSize(640, 480));
    presenter.show();
    EXPECT_EQ(presenter.window(), first) << "an open window is only brought forward";
    EXPECT_EQ(made, 1);

    // The close callback closes the window; the presenter lets it go.
    first->findChild<QWidget*>()->setObjectName(QStringLiteral("close"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return presenter.window() == nullptr; }, 2000));
    presenter.showIfNeeded();
    EXPECT_EQ(made, 1);
    presenter.show();
    EXPECT_EQ(made, 2);
    EXPECT_NE(presenter.window(), nullptr);

    InMemorySettingsStore shown;
    (void)shown.setBool("k", true);
    int never = 0;
    HalvoraOnboardingPresenter quiet(shown, QStringLiteral("k"), QStringLiteral("t"), QSize(10, 10),
                                     [&](std::function<void()>) {
                                         ++never;
                                         return new QWidget;
                                     });
    quiet.showOnFirstLaunch(0);
    QTest::qWait(20);
    EXPECT_EQ(never, 0);
}

// A window with a page, a slider and a text field, driven by the monitor.
struct MonitorHarness {
    QWidget window;
    QLineEdit* field = new QLineEdit;
    QSlider* slider = new QSlider(Qt::Horizontal);
    QWidget* page = new QWidget;
    std::vector<Action> performed;

    MonitorHarness(int64_t at, bool escapeDismisses)
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(page);
        layout->addWidget(field);
        layout->addWidget(slider);
        page->setFocusPolicy(Qt::StrongFocus);
        halvoraOnboardingKeys(page, at, 3, true, escapeDismisses, [this](Action a) { performed.push_back(a); });
        test::activate(&window);
        page->setFocus();
    }
    void press(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        target->setFocus();
        QTest::keyClick(target, key, modifiers);
    }
};

TEST(HalvoraOnboardingKeyMonitor, ArrowsAndEscapeBecomeActionsWhereNothingElseWantsThem)
{
    MonitorHarness h(1, true);
    h.press(h.page, Qt::Key_Left);
    h.press(h.page, Qt::Key_Right);
    h.press(h.page, Qt::Key_Escape);
    h.press(h.page, Qt::Key_Return);
    h.press(h.page, Qt::Key_Left, Qt::MetaModifier);
    h.press(h.page, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(h.performed, (std::vector{Action::back, Action::next, Action::dismiss}));

    h.performed.clear();
    const int before = h.slider->value();
    h.press(h.slider, Qt::Key_Right);
    EXPECT_GT(h.slider->value(), before) << "the slider keeps its arrows";
    h.press(h.slider, Qt::Key_Escape);
    h.press(h.field, Qt::Key_Left);
    h.press(h.field, Qt::Key_Escape);
    EXPECT_EQ(h.performed, (std::vector{Action::dismiss}));

    MonitorHarness first(0, false);
    first.press(first.page, Qt::Key_Left);
    first.press(first.page, Qt::Key_Escape);
    EXPECT_TRUE(first.performed.empty());
    first.press(first.page, Qt::Key_Right);
    EXPECT_EQ(first.performed, (std::vector{Action::next}));

    MonitorHarness last(2, true);
    last.press(last.page, Qt::Key_Right);
    EXPECT_TRUE(last.performed.empty());
    // Updating the page moves the monitor's judgement with it.
    halvoraOnboardingKeys(last.page, 1, 3, true, true, [&](Action a) { last.performed.push_back(a); });
    last.press(last.page, Qt::Key_Right);
    EXPECT_EQ(last.performed, (std::vector{Action::next}));
    halvoraOnboardingKeys(last.page, 1, 3, false, true, [&](Action a) { last.performed.push_back(a); });
    last.press(last.page, Qt::Key_Right);
    EXPECT_EQ(last.performed.size(), 1u) << "switched off";
}

}  // namespace
}  // namespace zentrol
