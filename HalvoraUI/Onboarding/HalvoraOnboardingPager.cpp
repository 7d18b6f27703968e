#include "halvora/HalvoraOnboardingPager.h"

#include <algorithm>

namespace zentrol {

HalvoraOnboardingPager::HalvoraOnboardingPager(int64_t count, int64_t index)
    : pageCount(count >= 2 ? count : 1), page(clamp(index, pageCount))
{
}

int64_t HalvoraOnboardingPager::clamp(int64_t index, int64_t count)
{
    return std::min(std::max<int64_t>(index, 0), std::max<int64_t>(count, 1) - 1);
}

bool HalvoraOnboardingPager::next()
{
    if (page == pageCount - 1) return false;
    ++page;
    direction = Direction::forward;
    return true;
}

bool HalvoraOnboardingPager::back()
{
    if (page == 0) return false;
    --page;
    direction = Direction::backward;
    return true;
}

void HalvoraOnboardingPager::go(int64_t index)
{
    const int64_t target = clamp(index, pageCount);
    if (target == page) return;
    direction = target < page ? Direction::backward : Direction::forward;
    page = target;
}

HalvoraOnboardingPager::Action HalvoraOnboardingPager::action(Key key) const
{
    switch (key) {
    case Key::leftArrow: return isFirst() ? Action::none : Action::back;
    case Key::rightArrow: return isLast() ? Action::none : Action::next;
    case Key::returnKey: return isLast() ? Action::finish : Action::next;
    case Key::escape: return Action::dismiss;
    }
    return Action::none;
}

HalvoraOnboardingPager::Action HalvoraOnboardingPager::monitoredAction(Key key, bool editingText) const
{
    if (editingText || key == Key::returnKey) return Action::none;
    return action(key);
}

bool HalvoraOnboardingPager::continueIsPrimary(bool onPermissionsPage, int64_t pendingPermissionActions)
{
    return pendingPermissionActions <= 0 || !onPermissionsPage;
}

}  // namespace zentrol
