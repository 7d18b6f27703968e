#include "Zentrol/Live/ChartHistoryStore.h"

namespace zentrol {

ChartHistoryStore& ChartHistoryStore::shared()
{
    static auto* store = new ChartHistoryStore;
    return *store;
}

void ChartHistoryStore::record(const SystemHistoryPoint& point)
{
    if (history_.append(point)) emit changed();
}

void ChartHistoryStore::clear()
{
    history_.clear();
    emit changed();
}

}  // namespace zentrol
