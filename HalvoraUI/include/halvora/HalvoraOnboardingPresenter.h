#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>

#include "halvora/HalvoraOnboardingPager.h"

class QKeyEvent;

namespace zentrol {

class SettingsStore;

// Puts an onboarding in its own window and shows it once per settings key.
// The key is set the moment the window first shows, whether or not the user
// finishes. Main thread only.
class HalvoraOnboardingPresenter : public QObject {
    Q_OBJECT
public:
    // Builds the window's content; calling `close` closes the window as its
    // close button would.
    using MakeView = std::function<QWidget*(std::function<void()> close)>;

    HalvoraOnboardingPresenter(SettingsStore& settings, QString defaultsKey, QString title, QSize size,
                               MakeView makeView, QObject* parent = nullptr);
    ~HalvoraOnboardingPresenter() override;

    // The Bool under the key (false when absent).
    bool hasBeenShown() const;
    void showIfNeeded();
    // Unless already shown, `showIfNeeded` after `delaySeconds` (the key is
    // read again then).
    void showOnFirstLaunch(double delaySeconds);
    // Shows it now whatever the key says; an open window is brought forward.
    void show();

    QWidget* window() const { return window_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void windowWillClose();

    SettingsStore& settings_;
    QString defaultsKey_;
    QString title_;
    QSize size_;
    MakeView makeView_;
    QPointer<QWidget> window_;
};

// Turns the arrow keys and Escape into pager actions for the window that
// holds `view`, the way a key handler beside the page would: only in the
// key window without a modal dialog over it, without modifier keys, never
// while a text field is being edited, never taking arrows from a control
// that uses them (slider, spin box, list, combo box, segmented control), and
// Return is left to the default button. A handled key is consumed.
class HalvoraOnboardingKeyMonitor : public QObject {
    Q_OBJECT
public:
    using Perform = std::function<void(HalvoraOnboardingPager::Action)>;

    // The monitor of `view`, made on first use; the call updates its page,
    // count, switches and action (call it again whenever the page changes).
    static HalvoraOnboardingKeyMonitor* attach(QWidget* view, int64_t page, int64_t pageCount, bool isEnabled,
                                               bool escapeDismisses, Perform perform);
    ~HalvoraOnboardingKeyMonitor() override;

    // Whether a key press sent to `receiver` becomes an action (and runs it).
    bool handle(QObject* receiver, const QKeyEvent& event);
    const HalvoraOnboardingPager& pager() const { return pager_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit HalvoraOnboardingKeyMonitor(QWidget* view);

    QPointer<QWidget> view_;
    HalvoraOnboardingPager pager_;
    bool isEnabled_ = true;
    bool escapeDismisses_ = true;
    Perform perform_;
};

// The modifier form: `halvoraOnboardingKeys(view, page, count, …)`.
inline HalvoraOnboardingKeyMonitor* halvoraOnboardingKeys(QWidget* view, int64_t page, int64_t pageCount,
                                                          bool isEnabled, bool escapeDismisses,
                                                          HalvoraOnboardingKeyMonitor::Perform perform)
{
    return HalvoraOnboardingKeyMonitor::attach(view, page, pageCount, isEnabled, escapeDismisses, std::move(perform));
}

}  // namespace zentrol
