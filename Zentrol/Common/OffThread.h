#pragma once

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <utility>

namespace zentrol {

// Runs `work` on the thread pool and hands its result to `apply` on the GUI
// thread, unless `owner` has gone away by then.
template <class Owner, class Work, class Apply>
void runOffThread(Owner* owner, Work work, Apply apply, QThreadPool* pool = QThreadPool::globalInstance())
{
    QPointer<Owner> guard(owner);
    pool->start([guard, work = std::move(work), apply = std::move(apply)]() mutable {
        auto result = work();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, result = std::move(result), apply = std::move(apply)]() mutable {
                if (guard) apply(std::move(result));
            },
            Qt::QueuedConnection);
    });
}

}  // namespace zentrol
