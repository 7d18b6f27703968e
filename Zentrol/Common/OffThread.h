#pragma once

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <memory>
#include <utility>

namespace zentrol {

namespace offthread {
template <class T>
bool stands(const QPointer<T>& owner)
{
    return !owner.isNull();
}
template <class T>
bool stands(const std::weak_ptr<T>& owner)
{
    return !owner.expired();
}
}  // namespace offthread

// Runs `step` on the GUI thread unless `owner` (a QPointer, or a weak_ptr
// the owner holds the only strong reference to) has gone by then. Any
// thread may call it. The step is posted to the application, never to the
// owner: another thread can't know that the owner still stands when it
// posts, and an event posted to an object being destroyed is delivered to
// freed memory. Whether it stands is asked on the GUI thread, where it goes.
template <class Owner, class Step>
void onGuiThread(Owner owner, Step step)
{
    QObject* app = QCoreApplication::instance();
    if (!app) return;
    QMetaObject::invokeMethod(
        app,
        [owner = std::move(owner), step = std::move(step)]() mutable {
            if (offthread::stands(owner)) step();
        },
        Qt::QueuedConnection);
}

// `step` made safe to hand to what may outlive `owner` (an alert's button,
// a menu's action, a window's callback): once the owner has gone it does
// nothing. GUI thread only.
template <class Owner, class Step>
auto whileOwnerStands(Owner* owner, Step step)
{
    return [guard = QPointer<Owner>(owner), step = std::move(step)](auto&&... args) mutable {
        if (guard) step(std::forward<decltype(args)>(args)...);
    };
}

// Runs `work` on the thread pool and hands its result to `apply` on the GUI
// thread, unless `owner` has gone away by then.
template <class Owner, class Work, class Apply>
void runOffThread(Owner* owner, Work work, Apply apply, QThreadPool* pool = QThreadPool::globalInstance())
{
    QPointer<Owner> guard(owner);
    pool->start([guard, work = std::move(work), apply = std::move(apply)]() mutable {
        onGuiThread(guard, [result = work(), apply = std::move(apply)]() mutable { apply(std::move(result)); });
    });
}

}  // namespace zentrol
