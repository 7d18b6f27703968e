#pragma once

#include <QPointer>
#include <QWidget>

#include <map>
#include <vector>

#include "core/system/SensorSnapshot.h"

class QVBoxLayout;

namespace zentrol {

class FanController;
class FanCurveEditor;
class HalvoraLabel;
class HelperManager;
class SoftSegmented;

// One fan's speed slider: min … max, snapping to 100 rpm while it moves and
// reporting the draft only when released.
class FanSpeedSlider : public QWidget {
    Q_OBJECT
public:
    FanSpeedSlider(double minimum, double maximum, QWidget* parent = nullptr);
    void setValue(double rpm);
    double value() const { return value_; }
    // The draft a pointer position gives: to the nearest 100 rpm, within the limits.
    double draftAt(double rpm) const;
    QSize sizeHint() const override { return {160, 20}; }

signals:
    void moved(double draft);
    void released(double draft);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    double valueAt(qreal x) const;

    double minimum_, maximum_, value_;
    bool dragging_ = false;
};

// The fan mode block under the fan readings: shown only while the helper is
// enabled and a fan reports usable limits.
class FanControlPanel : public QWidget {
    Q_OBJECT
public:
    FanControlPanel(FanController& controller, HelperManager& helper, QWidget* parent = nullptr);

    void setFans(const std::vector<FanReading>& fans);
    const std::vector<FanReading>& usableFans() const { return usable_; }
    // What the status line says, empty when there is none.
    QString statusText() const;
    SoftSegmented* modePicker() const { return modePicker_; }
    FanCurveEditor* curveEditor() const { return editor_; }
    // The value a manual row shows for a fan.
    double shownRPM(const FanReading& fan) const;

private:
    void rebuild();
    void sync();

    FanController& controller_;
    HelperManager& helper_;
    std::vector<FanReading> fans_;
    std::vector<FanReading> usable_;
    std::map<int64_t, double> drafts_;
    QWidget* content_;
    QVBoxLayout* controls_;
    SoftSegmented* modePicker_;
    QWidget* status_;  // the status line
    QPointer<FanCurveEditor> editor_;
    int shownKind_ = -1;
};

}  // namespace zentrol
