#pragma once

#include <QWidget>

#include <functional>

#include "halvora/SoftSurface.h"

class QHBoxLayout;

namespace zentrol {

struct HalvoraEnvironment;

// A composer: a field on top and a row of tools below it, leading tools on
// the left and trailing actions on the right. On its own glass panel, or as
// a lighter inset inside a panel the caller draws.
class SoftInputDock : public QWidget {
    Q_OBJECT
public:
    enum class Surface { panel, inset };

    SoftInputDock(Surface surface, qreal radius, QWidget* field, QWidget* leading, QWidget* trailing,
                  QWidget* parent = nullptr);
    // With a `SoftDockTextField` as the field.
    SoftInputDock(Surface surface, qreal radius, const QString& placeholder, std::function<void()> onSubmit,
                  QWidget* leading, QWidget* trailing, QWidget* parent = nullptr);

    Surface surface() const { return surface_; }
    qreal radius() const { return radius_; }
    QWidget* field() const { return field_; }

    struct Inset {
        QColor fill;
        SoftShadowLayer shadow;
        SoftHairline hairline;
    };
    static Inset inset(const HalvoraEnvironment& env);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Surface surface_;
    qreal radius_;
    QWidget* field_;
};

}  // namespace zentrol
