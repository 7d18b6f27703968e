#pragma once

#include <QKeyCombination>
#include <QObject>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zentrol {

class GlobalKeyRegistry;
class GlobalShortcuts;
class SettingsStore;

// Keeps the recorded global shortcuts bound: the combination stored under
// "zentrol.shortcut.<name>" is taken for the whole desktop, one that is
// cleared or changed is given back, and letting go of a bound combination
// runs the name's handler. GUI thread only.
class GlobalShortcutBindings : public QObject {
    Q_OBJECT
public:
    static std::string settingsKey(std::string_view name);
    // The three shortcut names, in the settings' order.
    static const std::vector<std::string>& names();
    // The stored text ("Ctrl+Alt+K") as one combination; none for an empty,
    // unreadable or multi-step text.
    static std::optional<QKeyCombination> parse(std::string_view stored);

    // Binds what is stored at once.
    GlobalShortcutBindings(SettingsStore& settings, std::unique_ptr<GlobalKeyRegistry> registry,
                           GlobalShortcuts& shortcuts, QObject* parent = nullptr);
    ~GlobalShortcutBindings() override;

    // Reads the stored combinations again and binds what changed.
    void sync();
    // The combination a name holds on the desktop now.
    std::optional<QKeyCombination> bound(const std::string& name) const;
    // Why a name's recorded combination is not bound.
    std::optional<std::string> error(const std::string& name) const;

signals:
    void changed();

private:
    struct Binding {
        std::optional<QKeyCombination> stored;
        bool grabbed = false;
        std::optional<std::string> error;
    };
    void released(QKeyCombination keys);

    SettingsStore& settings_;
    std::unique_ptr<GlobalKeyRegistry> registry_;
    GlobalShortcuts& shortcuts_;
    std::map<std::string, Binding> bindings_;
    int observer_ = -1;
};

}  // namespace zentrol
