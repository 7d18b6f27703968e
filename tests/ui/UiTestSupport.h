#pragma once

#include <QImage>
#include <QString>

class QWidget;

namespace zentrol::test {

// Moves the kit's clock (in manual time for the whole test program) forward
// in frames, processing events between them.
void advanceClock(double seconds);

// Renders `widget` (shown offscreen first) to an image.
QImage render(QWidget* widget);
// Where rendered images go: $ZENTROL_UI_SNAPSHOT_DIR when set, else nothing.
QString snapshotDir();

// Sets the appearance and accessibility settings for `widget` and what is
// inside it.
void setEnvironment(QWidget* widget, bool dark, bool increasedContrast = false, bool reduceMotion = false);

// Sends the pointer into or out of `widget`.
void hover(QWidget* widget, bool inside);

}  // namespace zentrol::test
