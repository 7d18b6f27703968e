#include "Zentrol/Live/FloatOnTop.h"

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

FloatOnTopMenuToggle::FloatOnTopMenuToggle(SettingsStore& settings, QObject* parent)
    : QAction(QStringLiteral("Float on Top"), parent), settings_(settings)
{
    setCheckable(true);
    setChecked(settings_.exactBool(FloatOnTopApplier::key).value_or(false));
    connect(this, &QAction::triggered, this, [this](bool on) { (void)settings_.setBool(FloatOnTopApplier::key, on); });
    // Observers may be told on another thread: the check follows on ours.
    token_ = settings_.addObserver([this](const std::string& changed) {
        if (changed != FloatOnTopApplier::key) return;
        QMetaObject::invokeMethod(this, [this] {
            setChecked(settings_.exactBool(FloatOnTopApplier::key).value_or(false));
        }, Qt::QueuedConnection);
    });
}

FloatOnTopMenuToggle::~FloatOnTopMenuToggle() { settings_.removeObserver(token_); }

}  // namespace zentrol
