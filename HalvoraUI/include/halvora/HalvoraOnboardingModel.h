#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace zentrol {

class HalvoraOnboardingModel;

// What the desktop currently allows for one permission.
// `askedOnFirstUse`: requested when first needed; its row offers no button.
enum class HalvoraOnboardingPermissionState { granted, notYet, askedOnFirstUse };

// True exactly when the state is `notYet` and the row has an action.
constexpr bool showsAction(HalvoraOnboardingPermissionState state, bool hasAction)
{
    return state == HalvoraOnboardingPermissionState::notYet && hasAction;
}

// One row of the permissions page.
struct HalvoraOnboardingPermission {
    QString id;  // distinct within one list
    QString title;
    QString detail;
    QString systemImage;  // a HalvoraSymbol name
    HalvoraOnboardingPermissionState state = HalvoraOnboardingPermissionState::notYet;
    std::optional<QString> actionTitle;
    // Runs on the main thread with the model, which it may refresh.
    std::function<void(HalvoraOnboardingModel&)> action;

    // `notYet` with both an action title and an action: gets a button and
    // counts as pending.
    bool needsAction() const { return showsAction(state, actionTitle.has_value() && bool(action)); }
};

// One line of the welcome page; the texts of one content are distinct.
struct HalvoraOnboardingHighlight {
    QString systemImage;
    QString text;
};

// What an app's onboarding says: the welcome page's tagline and highlights,
// the permissions page's introduction and tip, and optional views of its own
// (made when the page is built; the page owns them).
struct HalvoraOnboardingContent {
    QString appName;
    QString tagline;
    std::vector<HalvoraOnboardingHighlight> highlights;
    QString permissionsIntro;
    std::optional<QString> tip;
    std::function<QWidget*()> finalPageAccessory;
    std::function<QWidget*()> illustration;  // in place of the app's icon
};

// The page and the permission rows of the kit's onboarding. With a probe it
// asks the probe again whenever the application becomes active, so a
// permission granted in another window shows up when the user comes back.
// Main thread only.
class HalvoraOnboardingModel : public QObject {
    Q_OBJECT
public:
    using Probe = std::function<std::vector<HalvoraOnboardingPermission>()>;
    // The kit's onboarding view has three pages.
    static constexpr int64_t pageCount = 3;

    // Page 0; runs the probe once, then listens for activation.
    explicit HalvoraOnboardingModel(Probe probe, QObject* parent = nullptr);
    // A fixed list: the page clamped to 0…2, no probe, no activation.
    HalvoraOnboardingModel(int64_t page, std::vector<HalvoraOnboardingPermission> permissions,
                           QObject* parent = nullptr);

    int64_t page() const { return page_; }
    void setPage(int64_t page);
    const std::vector<HalvoraOnboardingPermission>& permissions() const { return permissions_; }
    // How many permissions need the user.
    int64_t pendingPermissionCount() const;

    // Asks the probe again (nothing without one).
    void refresh();
    // The same, after the current event.
    void refreshSoon();
    // What the activation notice does.
    void applicationDidBecomeActive() { refresh(); }

    // Opens a settings page by its address; text that is no address opens
    // nothing and reports nothing.
    static void openSystemSettings(const QString& address);

signals:
    void pageChanged();
    void permissionsChanged();

private:
    int64_t page_ = 0;
    std::vector<HalvoraOnboardingPermission> permissions_;
    Probe probe_;
};

}  // namespace zentrol
