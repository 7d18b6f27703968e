#pragma once

#include <QPointer>
#include <QSize>
#include <QWidget>

#include <functional>

#include "halvora/HalvoraOnboardingModel.h"
#include "halvora/HalvoraOnboardingShell.h"

namespace zentrol {

// The kit's complete three-page onboarding, 640 × 480 points: a welcome page
// (icon or illustration, "Welcome to <app>", tagline, highlights), the
// permissions page (a card of permission rows and an optional tip) and a
// final page with the app's own accessory. "Start Using <app>" finishes it,
// and so does Escape. On the permissions page "Continue" steps back from
// primary while a permission still needs the user.
class HalvoraOnboardingView : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize viewSize{640, 480};

    HalvoraOnboardingView(HalvoraOnboardingModel& model, HalvoraOnboardingContent content,
                          std::function<void()> finish, QWidget* parent = nullptr);

    int64_t pendingPermissionCount() const { return model_->pendingPermissionCount(); }
    HalvoraOnboardingShell* shell() const { return shell_; }

private:
    QWidget* makePage(int64_t index);
    QWidget* welcomePage();
    QWidget* permissionsPage();
    QWidget* finalPage();
    void updatePrimary();

    QPointer<HalvoraOnboardingModel> model_;
    HalvoraOnboardingContent content_;
    std::function<void()> finish_;
    HalvoraOnboardingShell* shell_ = nullptr;
};

}  // namespace zentrol
