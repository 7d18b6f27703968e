#pragma once

#include <QRectF>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

#include "halvora/SoftAnimatedValue.h"

class QAbstractButton;

namespace zentrol {

class SoftHover;

// A row of labelled segments on a soft capsule track; a raised pill marks
// the selected one and slides to a new selection (cross-fades under reduce
// motion). The selection belongs to the caller: the control shows what
// `setSelection` last gave it and reports a user's choice through
// `selectionWritten` (never for the segment that is already selected).
class SoftSegmented : public QWidget {
    Q_OBJECT
public:
    using Title = std::function<QString(const QString&)>;

    SoftSegmented(const QString& selection, const QStringList& options, Title title = {}, QWidget* parent = nullptr);

    const QString& selection() const { return selection_; }
    // Shows `value` as selected; a value not among the options shows no pill.
    void setSelection(const QString& value);
    // What a click on `option` does: the selection step.
    void choose(const QString& option);

    const QStringList& options() const { return options_; }
    QAbstractButton* segment(int index) const;
    SoftHover* segmentHover(int index) const;
    // Where the pill is drawn now (empty when there is none), and its opacity
    // in the cross-fade.
    QRectF pillRect() const;
    qreal labelOpacity(int index) const;
    // A segment's label: white (dark) or black (light) at its opacity, or
    // stronger where that would not read on the track or pill behind it.
    QColor labelColor(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr qreal padding = 3;
    static constexpr qreal spacing = 2;

signals:
    void selectionWritten(const QString& value);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void changeEvent(QEvent* event) override;

private:
    int indexOf(const QString& value) const { return static_cast<int>(options_.indexOf(value)); }
    QRectF segmentRect(int index) const;
    void layoutSegments();
    void paintPill(QPainter& p, const QRectF& rect, qreal opacity) const;
    void syncHover();

    QStringList options_;
    Title title_;
    QString selection_;
    int from_ = -1;  // the segment the pill leaves
    SoftAnimatedValue move_{1};
    bool crossFade_ = false;
    std::vector<QAbstractButton*> segments_;
    std::vector<SoftHover*> hovers_;
};

}  // namespace zentrol
