#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace zentrol {

// Reports whether the window holding a widget is on screen: shown and not
// minimised; false when it closes or the widget leaves every window. Each
// change is reported once; the first report is always made. Follows the
// widget into another window.
class WindowVisibilityReader : public QObject {
    Q_OBJECT
public:
    WindowVisibilityReader(QWidget* widget, std::function<void(bool)> onChange);
    ~WindowVisibilityReader() override;

    std::optional<bool> last() const { return last_; }
    static bool isOnScreen(const QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void attach();
    void report(bool visible);

    QPointer<QWidget> widget_;
    QPointer<QWidget> window_;
    std::function<void(bool)> onChange_;
    std::optional<bool> last_;
};

// Reports the width of a widget rounded to whole points (halves away from
// zero): once when first laid out, then whenever the rounded width changes.
class WidthReader : public QObject {
    Q_OBJECT
public:
    WidthReader(QWidget* widget, std::function<void(int)> onChange);
    std::optional<int> last() const { return last_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void report(int width);
    std::function<void(int)> onChange_;
    std::optional<int> last_;
};

// Runs a view's refresh only while the view is on screen: shown, in a window
// that is shown and not minimised. A refresh asked for while it is off
// screen (its window closed or minimised, another page in front of it) does
// nothing then; the view refreshes once when it comes back, before it paints.
class ShownRefresh : public QObject {
    Q_OBJECT
public:
    ShownRefresh(QWidget* view, std::function<void()> refresh);
    ~ShownRefresh() override;

    // Refreshes now when the view is on screen, else when it returns.
    void request();
    bool isPending() const { return pending_; }
    static bool isOnScreen(const QWidget* view);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void attach();
    void catchUp();

    QPointer<QWidget> view_;
    QPointer<QWidget> window_;
    std::function<void()> refresh_;
    bool pending_ = false;
};

// Reports whether a view is on screen (see ShownRefresh): once at the start,
// then at each change, and false when it goes away while on screen.
class OnScreenReader : public QObject {
    Q_OBJECT
public:
    OnScreenReader(QWidget* view, std::function<void(bool)> onChange);
    ~OnScreenReader() override;
    bool onScreen() const { return last_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void attach();
    void report();

    QPointer<QWidget> view_;
    QPointer<QWidget> window_;
    std::function<void(bool)> onChange_;
    bool last_ = false;
};

// A view's refresh on a signal, run only while the view is on screen.
template <class Sender, class Signal>
ShownRefresh* refreshOnScreen(QWidget* view, const Sender* sender, Signal signal, std::function<void()> refresh)
{
    auto* gate = new ShownRefresh(view, std::move(refresh));
    QObject::connect(sender, signal, gate, &ShownRefresh::request);
    return gate;
}

}  // namespace zentrol
