#pragma once

#include <array>
#include <cstdint>
#include <utility>

namespace zentrol {

// Where a paged onboarding stands: how many pages, which one shows, which
// way the last move went, and what each navigation key means on this page.
// A plain value; only the operations below change it, so the page stays in
// 0 … pageCount − 1 and pageCount at least 1.
struct HalvoraOnboardingPager {
    enum class Direction { forward, backward };
    enum class Key { leftArrow, rightArrow, returnKey, escape };
    // `none`: the key does nothing on this page.
    enum class Action { back, next, finish, dismiss, none };
    static constexpr std::array allKeys{Key::leftArrow, Key::rightArrow, Key::returnKey, Key::escape};

    int64_t pageCount = 1;
    int64_t page = 0;
    Direction direction = Direction::forward;

    HalvoraOnboardingPager() = default;
    // Counts below 2 become 1; the page is clamped; the direction is forward.
    HalvoraOnboardingPager(int64_t pageCount, int64_t page);

    // `index` raised to 0, then lowered to max(count, 1) − 1.
    static int64_t clamp(int64_t index, int64_t count);

    bool isFirst() const { return page == 0; }
    bool isLast() const { return page == pageCount - 1; }
    bool canGoBack() const { return page != 0; }
    bool canGoForward() const { return page != pageCount - 1; }
    // (page + 1, pageCount), as page labels show it.
    std::pair<int64_t, int64_t> position() const { return {page + 1, pageCount}; }

    // Each returns whether the page moved; at the end nothing changes.
    bool next();
    bool back();
    // To the clamped index; the direction follows the move, and stays as it
    // was when the page does not change.
    void go(int64_t index);

    // Left: back (none on the first page); right: next (none on the last);
    // Return: next, finish on the last; Escape: dismiss.
    Action action(Key key) const;
    // As `action`, but nothing while text is being edited, and nothing for
    // Return, which belongs to the window's default button.
    Action monitoredAction(Key key, bool editingText) const;

    // Whether "Continue" is the primary button: always, except on the
    // permissions page while something there still needs the user.
    static bool continueIsPrimary(bool onPermissionsPage, int64_t pendingPermissionActions);

    friend bool operator==(const HalvoraOnboardingPager&, const HalvoraOnboardingPager&) = default;
};

}  // namespace zentrol
