#pragma once

#include <QWidget>

namespace zentrol {

class HalvoraLabel;

// An upper-case section title with a trailing view pushed to the far edge.
class HalvoraSectionHeader : public QWidget {
    Q_OBJECT
public:
    explicit HalvoraSectionHeader(const QString& title, QWidget* trailing = nullptr, QWidget* parent = nullptr);

    HalvoraLabel* titleLabel() const { return title_; }

private:
    HalvoraLabel* title_;
};

}  // namespace zentrol
