#pragma once

#include <QHBoxLayout>

#include <optional>

namespace zentrol {

// Lets neighbouring glass panels render together where the platform merges
// glass. No desktop here does, so the group lays its panels out in a row
// and draws nothing of its own; being a layout, it never clips their shadows.
class SoftGlassGroup : public QHBoxLayout {
    Q_OBJECT
public:
    explicit SoftGlassGroup(std::optional<qreal> spacing = std::nullopt);

    const std::optional<qreal>& glassSpacing() const { return spacing_; }

private:
    std::optional<qreal> spacing_;
};

}  // namespace zentrol
