#include "core/widget/ZentrolWidgetLink.h"

#include "core/common/URLQueryValue.h"

namespace zentrol {

std::string ZentrolWidgetLink::url(std::optional<std::string_view> tile)
{
    std::string link = "zentrol://open?section=overview";
    if (tile) link += "&tile=" + URLQueryValue::encoded(*tile);
    return link;
}

}  // namespace zentrol
