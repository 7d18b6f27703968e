#include "Zentrol/Live/StoredDataNotices.h"

#include <QCoreApplication>

#include <algorithm>

namespace zentrol {

StoredDataNotices& StoredDataNotices::shared()
{
    static StoredDataNotices notices;
    return notices;
}

StoredDataNotices::StoredDataNotices()
{
    // Whichever thread first asks, the notices live where the views do, so
    // what other threads post to it queued reaches them.
    if (QCoreApplication* app = QCoreApplication::instance()) moveToThread(app->thread());
}

void StoredDataNotices::post(const QString& subject, const QString& sentence)
{
    const auto same = [&](const Notice& n) { return n.subject == subject; };
    const auto earlier = std::find_if(posted_.begin(), posted_.end(), same);
    if (earlier != posted_.end() && earlier->sentence == sentence) return;
    const bool fresh = earlier == posted_.end();
    if (fresh)
        posted_.push_back({subject, sentence});
    else
        earlier->sentence = sentence;
    if (const auto shown = std::find_if(shown_.begin(), shown_.end(), same); shown != shown_.end())
        shown->sentence = sentence;
    else
        shown_.push_back({subject, sentence});
    emit changed();
    if (fresh) emit noticePosted(subject, sentence);
}

void StoredDataNotices::dismissAll()
{
    if (shown_.empty()) return;
    shown_.clear();
    emit changed();
}

void StoredDataNotices::withdraw(const QString& subject)
{
    const auto same = [&](const Notice& n) { return n.subject == subject; };
    const bool wasPosted = std::erase_if(posted_, same) > 0;
    const bool wasShown = std::erase_if(shown_, same) > 0;
    if (wasPosted || wasShown) emit changed();
}

void StoredDataNotices::reset()
{
    posted_.clear();
    dismissAll();
}

}  // namespace zentrol
