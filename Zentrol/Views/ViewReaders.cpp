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

}  // namespace zentrol
