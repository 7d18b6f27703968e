#pragma once

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QAction;
class QMenu;
class QPainter;

namespace zentrol {

class HalvoraUpdater;
class HalvoraLabel;
class HalvoraToggle;

// "Check for Updates…": checks through the updater; disabled while no check
// can start (also while an update found in the background waits: the update
// items reach it).
namespace CheckForUpdatesMenuButton {
QAction* make(HalvoraUpdater& updater, QObject* parent);
}

// The command for the application menu: "Check for Updates…" right after
// `after` (the About item), or at the end without it.
namespace CheckForUpdatesCommand {
QAction* install(QMenu* applicationMenu, QAction* after, HalvoraUpdater& updater);
}

// While an update waits: "Update Available (2.1)…" and a separator, placed
// before `before` (at the end without it); hidden otherwise.
namespace UpdateAvailableMenuItems {
void install(QMenu* menu, QAction* before, HalvoraUpdater& updater);
}

// While an update waits: a row with the download symbol, "Version 2.1 is
// available" (cut in the middle when long) and a small "Update…" button
// that calls `onOpen` and then checks; hidden otherwise.
class UpdateAvailableRow : public QWidget {
    Q_OBJECT
public:
    explicit UpdateAvailableRow(HalvoraUpdater& updater, std::function<void()> onOpen = {}, QWidget* parent = nullptr);

    QString text() const;
    QAbstractButton* button() const { return button_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void sync();

    QPointer<HalvoraUpdater> updater_;
    std::function<void()> onOpen_;
    QAbstractButton* button_ = nullptr;
};

// The Updates section of the settings: "Automatically check for updates",
// "Last checked: …" with "Check Now", and, while updates are off, "Updates
// aren't available in this build." with the reason as its tooltip.
class UpdatesSettingsView : public QWidget {
    Q_OBJECT
public:
    explicit UpdatesSettingsView(HalvoraUpdater& updater, QWidget* parent = nullptr);

    // "Last checked: never", or "Last checked: " and the date (abbreviated
    // date, short time) in the current locale.
    QString lastCheckedText() const;

    HalvoraToggle* toggle() const { return toggle_; }
    QAbstractButton* checkNowButton() const { return checkNow_; }
    HalvoraLabel* unavailableNote() const { return unavailable_; }

private:
    void sync();

    QPointer<HalvoraUpdater> updater_;
    HalvoraToggle* toggle_ = nullptr;
    HalvoraLabel* lastChecked_ = nullptr;
    QAbstractButton* checkNow_ = nullptr;
    HalvoraLabel* unavailable_ = nullptr;
};

// A status-item symbol with a dot in its top-right corner that marks a
// waiting update.
namespace HalvoraUpdateBadge {
// The kit symbol `name` at the menu bar's text size with the dot; none for
// a symbol the kit doesn't have. The image is a template (black with alpha).
std::optional<QImage> symbol(const QString& name, const std::optional<QString>& accessibilityDescription,
                             qreal devicePixelRatio = 1);
// `image` redrawn with the dot; same size, description kept in its text.
QImage badged(const QImage& image);
// Punches a ring and draws the dot for a rectangle of height h: diameter
// round(h × 0.36) kept within 5…6, in the top-right corner.
void draw(QPainter& painter, const QRectF& rect);
qreal dotDiameter(qreal height);
}  // namespace HalvoraUpdateBadge

}  // namespace zentrol
