#pragma once

#include <QWidget>

namespace zentrol {

class HalvoraLabel;

// A centred panel for "nothing here": an icon tile washed in the accent, a
// title, a message and optional actions. It fills the space it is given.
class HalvoraEmptyState : public QWidget {
    Q_OBJECT
public:
    HalvoraEmptyState(const QString& symbol, const QString& title, const QString& message, QWidget* actions = nullptr,
                      QWidget* parent = nullptr);

    QWidget* iconTile() const { return tile_; }
    HalvoraLabel* titleLabel() const { return title_; }
    HalvoraLabel* messageLabel() const { return message_; }

private:
    QWidget* tile_;
    HalvoraLabel* title_;
    HalvoraLabel* message_;
};

}  // namespace zentrol
