#include "Zentrol/Views/ViewReaders.h"

#include <QEvent>
#include <QResizeEvent>

#include <cmath>

namespace zentrol {

WindowVisibilityReader::WindowVisibilityReader(QWidget* widget, std::function<void(bool)> onChange)
    : QObject(widget), widget_(widget), onChange_(std::move(onChange))
{
    widget->installEventFilter(this);
    attach();
}

WindowVisibilityReader::~WindowVisibilityReader()
{
    if (window_ && window_ != widget_) window_->removeEventFilter(this);
}

bool WindowVisibilityReader::isOnScreen(const QWidget* window)
{
    return window && window->isVisible() && !window->isMinimized();
}

void WindowVisibilityReader::attach()
{
    QWidget* window = widget_ ? widget_->window() : nullptr;
    if (window != window_) {
        if (window_ && window_ != widget_) window_->removeEventFilter(this);
        window_ = window;
        if (window_ && window_ != widget_) window_->installEventFilter(this);
    }
    report(isOnScreen(window_));
}

bool WindowVisibilityReader::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
        if (watched == widget_) attach();
        break;
    case QEvent::Close:
        // A close can still be refused; the hide that follows an accepted one reports it.
        break;
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::WindowStateChange:
        if (watched == window_) report(isOnScreen(window_));
        break;
    default: break;
    }
    return false;
}

void WindowVisibilityReader::report(bool visible)
{
    if (last_ == visible) return;
    last_ = visible;
    if (onChange_) onChange_(visible);
}

WidthReader::WidthReader(QWidget* widget, std::function<void(int)> onChange) : QObject(widget), onChange_(std::move(onChange))
{
    widget->installEventFilter(this);
    if (widget->testAttribute(Qt::WA_Resized) || widget->isVisible()) report(widget->width());
}

bool WidthReader::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize) report(static_cast<QResizeEvent*>(event)->size().width());
    (void)watched;
    return false;
}

void WidthReader::report(int width)
{
    const int rounded = static_cast<int>(std::lround(static_cast<double>(width)));
    if (last_ == rounded) return;
    last_ = rounded;
    if (onChange_) onChange_(rounded);
}

ShownRefresh::ShownRefresh(QWidget* view, std::function<void()> refresh)
    : QObject(view), view_(view), refresh_(std::move(refresh))
{
    view->installEventFilter(this);
    attach();
}

ShownRefresh::~ShownRefresh()
{
    if (window_ && window_ != view_) window_->removeEventFilter(this);
}

bool ShownRefresh::isOnScreen(const QWidget* view)
{
    return view && view->isVisible() && !view->window()->isMinimized();
}

void ShownRefresh::request()
{
    if (isOnScreen(view_)) {
        pending_ = false;
        if (refresh_) refresh_();
    } else {
        pending_ = true;
    }
}

void ShownRefresh::attach()
{
    QWidget* window = view_ ? view_->window() : nullptr;
    if (window == window_) return;
    if (window_ && window_ != view_) window_->removeEventFilter(this);
    window_ = window;
    if (window_ && window_ != view_) window_->installEventFilter(this);
}

void ShownRefresh::catchUp()
{
    if (pending_ && isOnScreen(view_)) request();
}

bool ShownRefresh::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
        if (watched == view_) attach();
        break;
    case QEvent::Show:
        // A window's children are told first; the window itself last.
        catchUp();
        break;
    case QEvent::WindowStateChange:
        if (watched == window_) catchUp();
        break;
    default: break;
    }
    return false;
}

OnScreenReader::OnScreenReader(QWidget* view, std::function<void(bool)> onChange)
    : QObject(view), view_(view), onChange_(std::move(onChange))
{
    view->installEventFilter(this);
    attach();
    last_ = ShownRefresh::isOnScreen(view);
    if (onChange_) onChange_(last_);
}

OnScreenReader::~OnScreenReader()
{
    if (window_ && window_ != view_) window_->removeEventFilter(this);
    if (last_ && onChange_) onChange_(false);
}

void OnScreenReader::attach()
{
    QWidget* window = view_ ? view_->window() : nullptr;
    if (window == window_) return;
    if (window_ && window_ != view_) window_->removeEventFilter(this);
    window_ = window;
    if (window_ && window_ != view_) window_->installEventFilter(this);
}

void OnScreenReader::report()
{
    const bool now = ShownRefresh::isOnScreen(view_);
    if (now == last_) return;
    last_ = now;
    if (onChange_) onChange_(now);
}

bool OnScreenReader::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
        if (watched == view_) {
            attach();
            report();
        }
        break;
    case QEvent::Show:
    case QEvent::Hide:
        if (watched == view_) report();
        break;
    case QEvent::WindowStateChange:
        if (watched == window_) report();
        break;
    default: break;
    }
    return false;
}

}  // namespace zentrol
