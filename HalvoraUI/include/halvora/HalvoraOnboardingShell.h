#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>

#include "halvora/HalvoraOnboardingModel.h"
#include "halvora/HalvoraOnboardingPager.h"
#include "halvora/HalvoraOnboardingTheme.h"
#include "halvora/SoftAnimatedValue.h"

class QAbstractButton;
class QHBoxLayout;

namespace zentrol {

// A page number the caller owns: the shell reads and writes it through these.
struct HalvoraPageBinding {
    std::function<int64_t()> get;
    std::function<void(int64_t)> set;
};

// A symbol of the onboarding, in the theme's icon colour, centred in a
// square of `side` points; on the theme's icon tile when it has one.
class OnboardingIcon : public QWidget {
    Q_OBJECT
public:
    OnboardingIcon(const QString& systemImage, qreal pointSize, qreal side, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString symbol_;
    qreal pointSize_;
};

// The theme's separator as a hairline, or the standard divider.
class OnboardingSeparator : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingSeparator(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};

// One permission: icon, title and detail, its state ("Granted", "Not yet",
// "Asked on first use") and, while it needs the user, a button that runs
// its action with the model.
class PermissionRow : public QWidget {
    Q_OBJECT
public:
    PermissionRow(HalvoraOnboardingPermission permission, HalvoraOnboardingModel& model, QWidget* parent = nullptr);

    // "Granted", "Not yet", "Asked on first use" and their symbols.
    static QString stateTitle(HalvoraOnboardingPermissionState state);
    static QString stateSymbol(HalvoraOnboardingPermissionState state);
    QAbstractButton* actionButton() const { return button_; }

private:
    HalvoraOnboardingPermission permission_;
    QPointer<HalvoraOnboardingModel> model_;
    QAbstractButton* button_ = nullptr;
};

// The kit's frame for a paged onboarding: the current page above a footer
// of page dots, "Back" and "Continue" (the finish button on the last page),
// on the theme's background. Left and right arrows page, Escape dismisses
// (finishes without a dismiss action), Return presses the forward button.
// Pages change with the onboarding motion.
class HalvoraOnboardingShell : public QWidget {
    Q_OBJECT
public:
    using PageBuilder = std::function<QWidget*(int64_t page)>;
    using Action = HalvoraOnboardingPager::Action;

    // `pageCount` below 1 counts as 1. `dismiss` may be empty.
    HalvoraOnboardingShell(HalvoraPageBinding page, int64_t pageCount, QString finishTitle, bool continueIsPrimary,
                           std::function<void()> finish, std::function<void()> dismiss, PageBuilder content,
                           QWidget* parent = nullptr);

    // Applies one action: next and back move the bound page (storing the
    // direction first, so the transition goes the right way), finish and
    // dismiss call the caller.
    void perform(Action action);
    // The bound page's position, clamped to the pages there are.
    HalvoraOnboardingPager pager() const;
    HalvoraOnboardingPager::Direction direction() const { return direction_; }
    // Shows the bound page again after the caller changed it itself.
    void reload();
    void setContinueIsPrimary(bool primary);

    QWidget* currentPage() const { return page_; }
    QAbstractButton* backButton() const { return back_; }
    QAbstractButton* forwardButton() const { return forward_; }
    bool isTransitioning() const { return transition_.isAnimating(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void showPage(bool animated);
    void rebuildFooter();
    void stepTransition(double progress);
    void endTransition();

    HalvoraPageBinding binding_;
    int64_t pageCount_;
    QString finishTitle_;
    bool continueIsPrimary_;
    std::function<void()> finish_;
    std::function<void()> dismiss_;
    PageBuilder content_;
    HalvoraOnboardingPager::Direction direction_ = HalvoraOnboardingPager::Direction::forward;

    QWidget* area_ = nullptr;
    QPointer<QWidget> page_;
    int64_t shownPage_ = -1;
    QWidget* outgoing_ = nullptr;
    QPixmap outgoingImage_;
    qreal offset_ = 0;
    SoftAnimatedValue transition_{1};
    QWidget* dots_ = nullptr;
    QHBoxLayout* footer_ = nullptr;
    QPointer<QAbstractButton> back_;
    QPointer<QAbstractButton> forward_;
};

}  // namespace zentrol
