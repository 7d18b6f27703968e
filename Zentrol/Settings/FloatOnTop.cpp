#include "Zentrol/Settings/FloatOnTop.h"

#include <QAction>

#include "zentrol/platform/SettingsStore.h"

namespace zentrol {

FloatOnTopApplier::FloatOnTopApplier(SettingsStore& settings, QWidget* window)
    : QObject(window), settings_(settings), window_(window)
{
    token_ = settings_.addObserver([this](const std::string& changed) {
        if (changed == key) QMetaObject::invokeMethod(this, [this] { apply(); }, Qt::QueuedConnection);
    });
    apply();
}

FloatOnTopApplier::~FloatOnTopApplier() { settings_.removeObserver(token_); }

void FloatOnTopApplier::apply()
{
    if (!window_) return;
    const bool wanted = settings_.exactBool(key).value_or(false);
    if (window_->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == wanted) return;
    // Changing a window's flags hides it: show it again where it was.
    const bool visible = window_->isVisible();
    window_->setWindowFlag(Qt::WindowStaysOnTopHint, wanted);
    if (visible) window_->show();
    ++changes_;
}

QAction* FloatOnTopApplier::menuToggle(SettingsStore& settings, QObject* parent)
{
    auto* action = new QAction(QStringLiteral("Float on Top"), parent);
    action->setCheckable(true);
    action->setChecked(settings.exactBool(key).value_or(false));
    QObject::connect(action, &QAction::triggered, action, [&settings](bool on) { (void)settings.setBool(key, on); });
    const int token = settings.addObserver([action, &settings](const std::string& changed) {
        if (changed != key) return;
        QMetaObject::invokeMethod(action, [action, &settings] {
            action->setChecked(settings.exactBool(key).value_or(false));
        }, Qt::QueuedConnection);
    });
    QObject::connect(action, &QObject::destroyed, [&settings, token] { settings.removeObserver(token); });
    return action;
}

}  // namespace zentrol
