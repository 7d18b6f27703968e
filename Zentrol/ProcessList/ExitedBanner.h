#pragma once

#include <QWidget>

#include "core/process/EndedProcess.h"

namespace zentrol {

// Tells the inspector's reader that the process on display has gone: when,
// how long it had run, and that the details below are the last ones known.
class ExitedBanner : public QWidget {
    Q_OBJECT
public:
    explicit ExitedBanner(EndedProcess ended, QWidget* parent = nullptr);

    QString title() const;
    QString detail() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    EndedProcess ended_;
};

}  // namespace zentrol
