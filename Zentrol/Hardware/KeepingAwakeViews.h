#pragma once

#include <QWidget>

#include <optional>
#include <string>

#include "Zentrol/Common/PaintedAccessibility.h"
#include "Zentrol/Hardware/HardwareCard.h"
#include "core/common/Date.h"
#include "core/process/ProcessTarget.h"
#include "core/system/AssertionSummary.h"

namespace zentrol {

class PowerAssertionStore;
class ProcessMonitor;
class SignalConfirmation;
class TimelineModel;
class ZentrolNavigation;

// Keeps the store polling while `widget` is shown and `active` is true.
class AwakeDemand : public QObject {
    Q_OBJECT
public:
    AwakeDemand(PowerAssertionStore& store, QWidget* widget, bool active = true);
    ~AwakeDemand() override;
    void setActive(bool active);
    bool isHolding() const { return holding_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void bring(bool holding);

    PowerAssertionStore& store_;
    QWidget* widget_;
    bool active_;
    bool holding_ = false;
};

// What the Quit button hands to the process actions: the process the user
// saw, with the start time a confirmed quit re-checks before it signals.
// A start time of none means the process can no longer be identified.
using AwakeQuitRequest = ProcessTarget;

// Who keeps the machine awake, one row per holder: full (up to 20, with
// Show and Quit) or compact (up to 4, with a heading, nothing when empty).
class KeepingAwakeList : public QWidget, public PaintedElements {
    Q_OBJECT
public:
    KeepingAwakeList(PowerAssertionStore& store, ProcessMonitor* monitor, ZentrolNavigation* navigation, bool compact,
                     QWidget* parent = nullptr);

    // "Prevents display sleep · Rendering video"
    static QString detailText(const AwakeHolder& holder, bool compact);
    std::vector<AwakeHolder> holders() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {200, sizeHint().height()}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int) const override { return sizeHint().height(); }

    // Test hooks: the rows' buttons, as a click would find them.
    std::optional<QRectF> quitButtonRect(size_t row) const;
    std::optional<QRectF> showButtonRect(size_t row) const;
    // What the Quit button of a row files: nothing for a row without one.
    std::optional<AwakeQuitRequest> quitRequest(size_t row) const;
    // Where a Quit waits for the user's confirmation (none without a monitor).
    SignalConfirmation* confirmation() const { return confirmation_; }
    // Each row reads as one element; its Show and Quit buttons are their own.
    std::vector<PaintedElement> paintedElements() const override;

signals:
    void quitRequested(const zentrol::AwakeQuitRequest& request);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct Row {
        AwakeHolder holder;
        QRectF rect;
        std::optional<QRectF> showButton;
        std::optional<QRectF> quitButton;  // only with one process to quit
        std::optional<int32_t> quitPID;
        QRectF duration;
    };
    std::vector<Row> rows() const;
    Date now() const;
    qreal rowHeight() const;
    AwakeQuitRequest quitRequest(const AwakeHolder& holder, int32_t pid) const;
    void showInProcesses(int32_t pid);
    QString durationText(const AwakeHolder& holder, Date now) const;

    PowerAssertionStore& store_;
    ProcessMonitor* monitor_;
    ZentrolNavigation* navigation_;
    bool compact_;
    SignalConfirmation* confirmation_ = nullptr;
};

// "Keeping this Mac awake" around the full list; polls while shown.
class KeepingAwakePanel : public HardwareCard {
    Q_OBJECT
public:
    KeepingAwakePanel(PowerAssertionStore& store, ProcessMonitor* monitor, ZentrolNavigation* navigation,
                      QWidget* parent = nullptr);
    KeepingAwakeList& list() const { return *list_; }
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int) const override { return sizeHint().height(); }

protected:
    void paintContent(QPainter&, const HardwareStyle&) override {}
    void resizeEvent(QResizeEvent*) override;

private:
    KeepingAwakeList* list_;
    AwakeDemand* demand_;
};

// The line under the health headline while the machine runs on battery,
// naming the app that keeps it awake; a click opens the Battery details. It
// keeps the store polling while on battery, also while it shows nothing.
class AwakeHeadlineButton : public QWidget {
    Q_OBJECT
public:
    AwakeHeadlineButton(PowerAssertionStore& store, ProcessMonitor& monitor, TimelineModel* timeline,
                        ZentrolNavigation* navigation, QWidget* parent = nullptr);

    bool onBattery() const;
    // None on AC power, while replaying, or when only the system holds the machine awake.
    std::optional<QString> text() const;
    bool isHoldingDemand() const { return demand_->isHolding(); }
    // What a click does: the overview's Battery tile.
    void showBatteryDetail();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    void refresh();

    PowerAssertionStore& store_;
    ProcessMonitor& monitor_;
    TimelineModel* timeline_;
    ZentrolNavigation* navigation_;
    AwakeDemand* demand_;
    std::optional<QString> text_;
    bool hovered_ = false;
};

// "Prevents sleep" for a process that holds a sleep-preventing assertion.
class PreventsSleepChip : public QWidget {
    Q_OBJECT
public:
    PreventsSleepChip(PowerAssertionStore& store, int32_t pid, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void refresh();
    PowerAssertionStore& store_;
    int32_t pid_;
};

}  // namespace zentrol
