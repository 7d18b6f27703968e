#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <optional>
#include <vector>

#include "core/history/TimelineZoom.h"

class QComboBox;

namespace zentrol {

class AlertLogStore;
class TimelineModel;
class TimelineRangeModel;

// The recorded CPU of the shown window with thermal and pressure strips; a
// press or drag replays a moment, a Shift-drag picks a span, a hover line
// follows the pointer.
class ScrubTrack : public QWidget {
    Q_OBJECT
public:
    static constexpr int trackHeight = 34;
    ScrubTrack(TimelineModel& timeline, TimelineRangeModel& range, QWidget* parent = nullptr);

    // One value per bucket of the window: the later sample of a bucket wins.
    static std::vector<double> cpuValues(const TimelineModel& timeline);
    std::optional<double> hoverX() const { return hoverX_; }
    QString accessibleValue() const;
    // The alerts of the log are marked where they fired.
    void setAlertLog(const AlertLogStore* log);
    // Where the markers hang: one x per logged alert of the shown window, in
    // the log's order.
    std::vector<double> alertMarkers() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void dragTo(double x, Qt::KeyboardModifiers modifiers);
    TimelineModel& timeline_;
    TimelineRangeModel& range_;
    QPointer<const AlertLogStore> alertLog_;
    std::optional<double> hoverX_;
    std::optional<double> dragStartX_;
};

// The pill button that ends a replay.
class NowButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit NowButton(QWidget* parent = nullptr);
    void setCompact(bool compact);
    void setReplaying(bool replaying);
    bool isCompact() const { return compact_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool compact_ = false;
    bool replaying_ = false;
};

// The segmented zoom picker of the wide strip.
class ZoomSegments : public QWidget {
    Q_OBJECT
public:
    explicit ZoomSegments(QWidget* parent = nullptr);
    void setZoom(TimelineZoom zoom);
    QSize sizeHint() const override { return {190, 24}; }

signals:
    void chosen(TimelineZoom zoom);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    TimelineZoom zoom_ = TimelineZoom::hour;
};

// The strip under the detail area: zoom picker, scrub track and "Now". While
// the window shows it, it reloads the timeline at once and every 30 s.
class TimelineScrubber : public QWidget {
    Q_OBJECT
public:
    static constexpr int compactWidth = 560;
    TimelineScrubber(TimelineModel& timeline, TimelineRangeModel& range, QWidget* parent = nullptr);

    bool isCompact() const;
    ScrubTrack* track() const { return track_; }
    NowButton* nowButton() const { return now_; }
    QComboBox* zoomMenu() const { return menu_; }
    ZoomSegments* zoomSegments() const { return segments_; }
    void chooseZoom(TimelineZoom zoom);
    void setAlertLog(const AlertLogStore* log) { track_->setAlertLog(log); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();
    TimelineModel& timeline_;
    ZoomSegments* segments_ = nullptr;
    QComboBox* menu_ = nullptr;
    ScrubTrack* track_ = nullptr;
    NowButton* now_ = nullptr;
    QTimer reloadTimer_;
    int measuredWidth_ = 0;
};

}  // namespace zentrol
