#pragma once

#include <optional>

#include "halvora/SoftButtonBase.h"
#include "halvora/SoftGlass.h"
#include "halvora/SoftSurface.h"

namespace zentrol {

// The dimmed keyboard-shortcut glyph after a capsule's label: 11-point text
// at 55 % of the button's foreground.
struct SoftKeycap {
    static QFont font();
    static qreal width(const QString& symbol);
    static void paint(QPainter& painter, const QRectF& rect, const QString& symbol, const QColor& foreground);
};

// A text button drawn as a pill, optionally followed by a keycap.
class SoftCapsuleButton : public SoftButtonBase {
    Q_OBJECT
public:
    enum class Prominence { primary, accent, secondary };
    enum class Size { small, regular, large };
    struct Metrics {
        qreal fontSize;
        qreal horizontalPadding;
        qreal height;
    };
    static Metrics metrics(Size size);

    explicit SoftCapsuleButton(const QString& text, Prominence prominence = Prominence::primary,
                               Size size = Size::regular, std::optional<QString> keycap = std::nullopt,
                               QWidget* parent = nullptr);

    Prominence prominence() const { return prominence_; }
    void setProminence(Prominence p);
    Size capsuleSize() const { return size_; }
    void setCapsuleSize(Size s);
    const std::optional<QString>& keycap() const { return keycap_; }
    void setKeycap(std::optional<QString> keycap);

    struct Look {
        QColor fill;
        QColor foreground;
        std::optional<SoftRGBA> border;  // 1 point inside the capsule
        SoftShadow shadow;
        qreal opacity = 1;
    };
    Look look() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void restyle();

    Prominence prominence_;
    Size size_;
    std::optional<QString> keycap_;
};

}  // namespace zentrol
