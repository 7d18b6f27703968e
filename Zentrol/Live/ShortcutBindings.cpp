#include "Zentrol/Live/ShortcutBindings.h"

#include <QKeySequence>
#include <QPointer>

#include "Zentrol/Common/OffThread.h"
#include "Zentrol/Live/GlobalShortcuts.h"
#include "zentrol/desktop/GlobalKeyRegistry.h"
#include "zentrol/platform/SettingsStore.h"

namespace zentrol {

namespace {

QString shortcutTitle(const std::string& name)
{
    if (name == GlobalShortcuts::toggleWindow) return QStringLiteral("Show or hide Zentrol");
    if (name == GlobalShortcuts::palette) return QStringLiteral("Command palette");
    return QStringLiteral("Menu bar dropdown");
}

}  // namespace

std::string GlobalShortcutBindings::settingsKey(std::string_view name)
{
    return "zentrol.shortcut." + std::string(name);
}

const std::vector<std::string>& GlobalShortcutBindings::names()
{
    static const std::vector<std::string> all{GlobalShortcuts::toggleWindow, GlobalShortcuts::palette,
                                              GlobalShortcuts::dropdown};
    return all;
}

std::optional<QKeyCombination> GlobalShortcutBindings::parse(std::string_view stored)
{
    const QKeySequence sequence = QKeySequence::fromString(
        QString::fromUtf8(stored.data(), static_cast<qsizetype>(stored.size())), QKeySequence::PortableText);
    if (sequence.count() != 1 || sequence[0].key() == Qt::Key_unknown) return std::nullopt;
    return sequence[0];
}

GlobalShortcutBindings::GlobalShortcutBindings(SettingsStore& settings, std::unique_ptr<GlobalKeyRegistry> registry,
                                               GlobalShortcuts& shortcuts, QObject* parent)
    : QObject(parent), settings_(settings), registry_(std::move(registry)), shortcuts_(shortcuts)
{
    registry_->onReleased = [this](QKeyCombination keys) { released(keys); };
    // Observers may hear a change on another thread: the binding happens here.
    QPointer<GlobalShortcutBindings> self(this);
    observer_ = settings_.addObserver([self](const std::string& key) {
        if (!key.starts_with("zentrol.shortcut.")) return;
        onGuiThread(self, [self] { self->sync(); });
    });
    sync();
}

GlobalShortcutBindings::~GlobalShortcutBindings()
{
    settings_.removeObserver(observer_);
    for (const auto& [name, binding] : bindings_)
        if (binding.grabbed) registry_->release(*binding.stored);
    registry_->onReleased = {};
}

void GlobalShortcutBindings::sync()
{
    bool any = false;
    // Give back what changed first, so a combination moved from one name to
    // another is free to take.
    std::map<std::string, std::optional<QKeyCombination>> wanted;
    for (const std::string& name : names()) {
        const auto text = settings_.stringValue(settingsKey(name));
        wanted[name] = text ? parse(*text) : std::nullopt;
        Binding& binding = bindings_[name];
        // One that could not be bound is tried again: what held it may be gone.
        if (binding.stored == wanted[name] && !binding.error) continue;
        if (binding.grabbed) registry_->release(*binding.stored);
        binding = Binding{};
        any = true;
    }
    for (const std::string& name : names()) {
        Binding& binding = bindings_[name];
        const auto& keys = wanted[name];
        if (!keys || binding.stored == keys) continue;
        binding.stored = keys;
        for (const auto& [other, held] : bindings_)
            if (other != name && held.grabbed && held.stored == keys)
                binding.error = "Already used by \u201c" + shortcutTitle(other).toStdString() + "\u201d.";
        if (binding.error) continue;
        if (auto grabbed = registry_->grab(*keys)) binding.grabbed = true;
        else binding.error = grabbed.error();
    }
    if (any) emit changed();
}

std::optional<QKeyCombination> GlobalShortcutBindings::bound(const std::string& name) const
{
    const auto it = bindings_.find(name);
    if (it == bindings_.end() || !it->second.grabbed) return std::nullopt;
    return it->second.stored;
}

std::optional<std::string> GlobalShortcutBindings::error(const std::string& name) const
{
    const auto it = bindings_.find(name);
    return it == bindings_.end() ? std::nullopt : it->second.error;
}

void GlobalShortcutBindings::released(QKeyCombination keys)
{
    for (const auto& [name, binding] : bindings_)
        if (binding.grabbed && binding.stored == keys) {
            // The handler may open windows that change the settings: a copy of the name.
            const std::string fired = name;
            shortcuts_.fire(fired);
            return;
        }
}

}  // namespace zentrol
