#pragma once

#include <QRasterWindow>

#include <functional>
#include <string>

#include "widgets/WidgetTimelineHost.h"
#include "widgets/ZentrolWidgetView.h"

namespace zentrol::widgets {

// The widget on the desktop: a frameless window of the family's size that
// shows the host's current entry and opens the tapped `zentrol:` link.
class WidgetWindow : public QRasterWindow {
    Q_OBJECT
public:
    using ThemeSource = std::function<WidgetTheme()>;
    using LinkOpener = std::function<void(const std::string& url)>;

    WidgetWindow(WidgetTimelineHost& host, WidgetFamily family, ThemeSource theme, LinkOpener open);

    // The view of what is shown now.
    ZentrolWidgetView view() const;
    // Opens the link under `point` (in points), as a click there would.
    void tap(const QPointF& point);

    // Opens a link with the desktop's handler for its scheme (xdg-open).
    static void openWithDesktop(const std::string& url);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    WidgetTimelineHost& host_;
    WidgetFamily family_;
    ThemeSource theme_;
    LinkOpener open_;
    QPointF pressedAt_{-1, -1};
};

}  // namespace zentrol::widgets
