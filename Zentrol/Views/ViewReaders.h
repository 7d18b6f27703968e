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

}  // namespace zentrol
