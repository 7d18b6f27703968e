// Recorded global shortcuts: the bindings against a registry that stands in
// for the desktop, and the X11 registry against a real X server (Xvfb) with
// keys typed by xdotool.
#include <gtest/gtest.h>

#include <QTest>

#include <set>
#include <string>

#include "Zentrol/Live/GlobalShortcuts.h"
#include "Zentrol/Live/ShortcutBindings.h"
#include "platform/sim/InMemorySettingsStore.h"
#include "tests/support/ChildProcess.h"
#include "tests/ui/FakeKeyRegistry.h"

namespace zentrol {
namespace {

const QKeyCombination ctrlAltK(Qt::ControlModifier | Qt::AltModifier, Qt::Key_K);
const QKeyCombination metaSpace(Qt::MetaModifier, Qt::Key_Space);

struct BindingsRig {
    InMemorySettingsStore settings;
    GlobalShortcuts shortcuts;
    std::set<int> held;
    FakeKeyRegistry* registry = nullptr;
    std::vector<std::string> fired;

    std::unique_ptr<GlobalShortcutBindings> make()
    {
        auto fake = std::make_unique<FakeKeyRegistry>(held);
        registry = fake.get();
        for (const std::string& name : GlobalShortcutBindings::names())
            shortcuts.onKeyUp(name, [this, name] { fired.push_back(name); });
        return std::make_unique<GlobalShortcutBindings>(settings, std::move(fake), shortcuts);
    }
    void record(const std::string& name, const char* text)
    {
        (void)settings.setString(GlobalShortcutBindings::settingsKey(name), text);
        QTest::qWait(1);  // the bindings hear the change on the event loop
    }
    void clear(const std::string& name)
    {
        (void)settings.remove(GlobalShortcutBindings::settingsKey(name));
        QTest::qWait(1);
    }
};

TEST(GlobalShortcuts, StoredTextsReadAsOneCombination)
{
    EXPECT_EQ(GlobalShortcutBindings::parse("Ctrl+Alt+K"), ctrlAltK);
    EXPECT_EQ(GlobalShortcutBindings::parse("Meta+Space"), metaSpace);
    EXPECT_EQ(GlobalShortcutBindings::parse(""), std::nullopt);
    EXPECT_EQ(GlobalShortcutBindings::parse("Ctrl+K, Ctrl+L"), std::nullopt) << "one step only";
    EXPECT_EQ(GlobalShortcutBindings::parse("not a shortcut at all"), std::nullopt);
}

TEST(GlobalShortcuts, RecordingBindsClearingReleasesAndATypedKeyRunsItsAction)
{
    BindingsRig rig;
    auto bindings = rig.make();
    EXPECT_TRUE(rig.held.empty()) << "nothing is bound until recorded";
    rig.registry->type(ctrlAltK);
    EXPECT_TRUE(rig.fired.empty());

    rig.record(GlobalShortcuts::palette, "Ctrl+Alt+K");
    EXPECT_EQ(bindings->bound(GlobalShortcuts::palette), ctrlAltK);
    rig.registry->type(ctrlAltK);
    EXPECT_EQ(rig.fired, std::vector<std::string>{GlobalShortcuts::palette});

    // Recording another combination gives the first one back.
    rig.record(GlobalShortcuts::palette, "Meta+Space");
    EXPECT_EQ(rig.held, std::set<int>{metaSpace.toCombined()});
    rig.fired.clear();
    rig.registry->type(ctrlAltK);
    EXPECT_TRUE(rig.fired.empty());

    rig.clear(GlobalShortcuts::palette);
    EXPECT_TRUE(rig.held.empty());
    EXPECT_EQ(bindings->bound(GlobalShortcuts::palette), std::nullopt);

    // Going away gives back what is held.
    rig.record(GlobalShortcuts::toggleWindow, "Ctrl+Alt+K");
    EXPECT_EQ(rig.held, std::set<int>{ctrlAltK.toCombined()});
    bindings.reset();
    EXPECT_TRUE(rig.held.empty());

    // What is stored at launch is bound at once.
    BindingsRig again;
    (void)again.settings.setString(GlobalShortcutBindings::settingsKey(GlobalShortcuts::dropdown), "Meta+Space");
    auto launched = again.make();
    EXPECT_EQ(launched->bound(GlobalShortcuts::dropdown), metaSpace);
    again.registry->type(metaSpace);
    EXPECT_EQ(again.fired, std::vector<std::string>{GlobalShortcuts::dropdown});
}

TEST(GlobalShortcuts, ACombinationThatCantBeBoundSaysWhy)
{
    BindingsRig rig;
    auto bindings = rig.make();
    rig.registry->refused.insert(ctrlAltK.toCombined());
    rig.record(GlobalShortcuts::toggleWindow, "Ctrl+Alt+K");
    EXPECT_EQ(bindings->bound(GlobalShortcuts::toggleWindow), std::nullopt);
    EXPECT_EQ(bindings->error(GlobalShortcuts::toggleWindow), "Another app already uses this shortcut.");

    // One name's combination recorded for a second name.
    rig.record(GlobalShortcuts::palette, "Meta+Space");
    rig.record(GlobalShortcuts::dropdown, "Meta+Space");
    EXPECT_EQ(bindings->bound(GlobalShortcuts::palette), metaSpace);
    EXPECT_EQ(bindings->error(GlobalShortcuts::dropdown), "Already used by \u201cCommand palette\u201d.");
    rig.registry->type(metaSpace);
    EXPECT_EQ(rig.fired, std::vector<std::string>{GlobalShortcuts::palette}) << "the first holder keeps it";

    // Once the other app lets go, the next change binds what was refused.
    rig.registry->refused.clear();
    rig.clear(GlobalShortcuts::palette);
    EXPECT_EQ(bindings->bound(GlobalShortcuts::toggleWindow), ctrlAltK);
    EXPECT_EQ(bindings->bound(GlobalShortcuts::dropdown), metaSpace);
    EXPECT_EQ(bindings->error(GlobalShortcuts::dropdown), std::nullopt);
}

TEST(GlobalShortcuts, X11KeysymsForQtKeys)
{
    const struct {
        Qt::Key key;
        uint32_t keysym;
    } cases[] = {
        {Qt::Key_K, 'k'},          {Qt::Key_5, '5'},           {Qt::Key_Space, ' '},
        {Qt::Key_Comma, ','},      {Qt::Key_F1, 0xFFBE},       {Qt::Key_F12, 0xFFC9},
        {Qt::Key_Escape, 0xFF1B},  {Qt::Key_Return, 0xFF0D},   {Qt::Key_Left, 0xFF51},
        {Qt::Key_Delete, 0xFFFF},  {Qt::Key_Agrave, 0xE0},     {Qt::Key_VolumeUp, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QKeySequence(c.key).toString().toStdString());
        EXPECT_EQ(X11GlobalKeyRegistry::keysym(c.key), c.keysym);
    }
    EXPECT_EQ(X11GlobalKeyRegistry::modifierMask(Qt::ControlModifier | Qt::AltModifier), 4 | 8);
    EXPECT_EQ(X11GlobalKeyRegistry::modifierMask(Qt::ShiftModifier | Qt::MetaModifier), 1 | 64);
}

// A private X server for one test.
class PrivateDisplay {
public:
    PrivateDisplay()
    {
        if (!server_.display().empty()) name_ = server_.display();
    }
    // Waits for the server to take connections.
    std::unique_ptr<X11GlobalKeyRegistry> registry()
    {
        std::unique_ptr<X11GlobalKeyRegistry> opened;
        if (!name_.empty()) test::waitFor(*server_.process(), [&] { return (opened = X11GlobalKeyRegistry::open(name_)) != nullptr; });
        return opened;
    }
    // Presses and lets go of keys the way a user would, through the server.
    bool type(const std::string& keys)
    {
        test::ChildProcess xdotool({"env", "DISPLAY=" + name_, "xdotool", "key", keys});
        return xdotool.started() && test::waitFor(xdotool, [&] { return xdotool.exited(); });
    }

private:
    test::PrivateXvfb server_{"640x480x24"};
    std::string name_;
};

TEST(GlobalShortcuts, X11GrabsReachTheAppFromAnyWindow)
{
    if (!test::onPath("Xvfb") || !test::onPath("xdotool")) GTEST_SKIP() << "needs Xvfb and xdotool";
    PrivateDisplay display;
    auto registry = display.registry();
    ASSERT_NE(registry, nullptr) << "the private X server didn't start";
    std::vector<QKeyCombination> released;
    registry->onReleased = [&](QKeyCombination keys) { released.push_back(keys); };

    ASSERT_TRUE(registry->grab(ctrlAltK)) << "a free combination";
    display.type("ctrl+alt+k");
    for (int i = 0; i < 400 && released.empty(); ++i) {
        registry->dispatchPending();
        QTest::qWait(5);
    }
    EXPECT_EQ(released, std::vector<QKeyCombination>{ctrlAltK}) << "once for a press and release";

    // Another client can't take it while held; once given back it can.
    auto other = display.registry();
    ASSERT_NE(other, nullptr);
    const auto refused = other->grab(ctrlAltK);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "Another app already uses this shortcut.");
    registry->release(ctrlAltK);
    EXPECT_TRUE(other->grab(ctrlAltK));

    // Keys typed without a grab don't arrive.
    released.clear();
    display.type("ctrl+alt+j");
    for (int i = 0; i < 20; ++i) {
        registry->dispatchPending();
        QTest::qWait(5);
    }
    EXPECT_TRUE(released.empty());
    EXPECT_FALSE(registry->grab(QKeyCombination(Qt::ControlModifier, Qt::Key_VolumeUp)))
        << "no key on this keyboard";
}

}  // namespace
}  // namespace zentrol
