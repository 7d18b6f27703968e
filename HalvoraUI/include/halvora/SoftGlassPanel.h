#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

#include "halvora/SoftSurface.h"

namespace zentrol {

struct HalvoraEnvironment;

// Puts its content (its layout's widgets) on a rounded glass surface. Here
// the surface is the translucent material fallback, or solid under reduce
// transparency; the panel adds no padding and does not clip.
class SoftGlassPanel : public QWidget {
    Q_OBJECT
public:
    struct Style {
        qreal radius = SoftGlass::Radius::lg;
        SoftElevation elevation = SoftElevation::panel;
        SoftGlassMaterial material = SoftGlassMaterial::regular;
        std::optional<QColor> tint;
        bool interactive = false;
    };

    explicit SoftGlassPanel(const Style& style, QWidget* parent = nullptr);
    // Wraps `content` in a panel with no margins.
    static SoftGlassPanel* wrap(QWidget* content, const Style& style);

    const Style& style() const { return style_; }
    void setStyle(const Style& style);

    // What the panel draws in an environment.
    struct Surface {
        SoftSurfaceKind kind;
        QColor fill;                  // the solid colour or the material's fallback
        std::optional<QColor> tintWash;
        SoftHairline hairline;
        SoftShadow shadow;
        bool shadowCutOut;            // the material path draws the shadow only
    };
    static Surface surface(const Style& style, const HalvoraEnvironment& env);
    // The material's translucent stand-in: the panel colour, more see-through
    // for thinner materials.
    static QColor materialFill(SoftGlassMaterial material, bool isDark);

    // Draws `surface` over `widget`'s whole rectangle and sets its layer.
    static void paintSurface(QWidget* widget, const Surface& surface, qreal radius);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Style style_;
};

}  // namespace zentrol
