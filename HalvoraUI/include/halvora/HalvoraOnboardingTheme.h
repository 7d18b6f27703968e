#pragma once

#include <QBrush>
#include <QColor>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "halvora/HalvoraOnboardingPager.h"
#include "halvora/SoftMotion.h"

class QAbstractButton;
class QWidget;

namespace zentrol {

// The look of the kit's paged onboarding. An absent style falls back to the
// kit's own colour where it is drawn (given below), so the default theme
// follows the app's theme and appearance.
struct HalvoraOnboardingTheme {
    using ButtonFactory = std::function<QAbstractButton*(const QString& title, bool isPrimary)>;

    std::optional<QBrush> accent;          // the theme's accent
    std::optional<QBrush> background;      // the theme's background colour
    std::optional<QBrush> icon;            // the accent
    std::optional<QBrush> iconTile;        // none: symbols stand alone
    qreal iconTileRadius = 8;
    std::optional<QBrush> secondaryText;   // the theme's secondary text colour
    std::optional<QBrush> cardFill;        // the text colour at 4 %
    std::optional<QBrush> cardBorder;      // the text colour at 10 %
    qreal cardRadius = 10;
    qreal hairline = 1;
    std::optional<QBrush> separator;       // none: the standard divider
    std::optional<QBrush> tipIcon;         // yellow
    std::optional<QBrush> warning;         // orange
    std::optional<QBrush> success;         // green
    std::optional<QBrush> currentDot;      // the accent
    std::optional<QBrush> otherDot;        // the secondary text colour at 35 %
    // Every button of the shell and its rows is made here; by default a
    // glass capsule, in the accent when primary.
    ButtonFactory styleButton;

    static HalvoraOnboardingTheme system();

    // The styles resolved for a widget where it is drawn.
    QBrush accentFor(const QWidget* w) const;
    QBrush backgroundFor(const QWidget* w) const;
    QBrush iconFor(const QWidget* w) const;
    QBrush secondaryTextFor(const QWidget* w) const;
    QBrush cardFillFor(const QWidget* w) const;
    QBrush cardBorderFor(const QWidget* w) const;
    QBrush tipIconFor(const QWidget* w) const;
    QBrush warningFor(const QWidget* w) const;
    QBrush successFor(const QWidget* w) const;
    QBrush currentDotFor(const QWidget* w) const;
    QBrush otherDotFor(const QWidget* w) const;
    QAbstractButton* makeButton(const QString& title, bool isPrimary) const;

    // The theme for `widget`: the nearest one set on it or above it, else
    // `system()`.
    static HalvoraOnboardingTheme of(const QWidget* widget);
};

// Sets the onboarding theme for `widget` and everything inside it.
void halvoraOnboardingTheme(QWidget* widget, HalvoraOnboardingTheme theme);

// How pages change: the incoming page starts 24 points to the right when
// moving forward (to the left going back) and springs into place while it
// fades in; under reduce motion a 0.15 s cross-fade.
namespace HalvoraOnboardingMotion {
inline constexpr qreal pageShift = 24;
qreal insertionOffset(HalvoraOnboardingPager::Direction direction, bool reduceMotion);
SoftMotionCurve curve(bool reduceMotion);
}  // namespace HalvoraOnboardingMotion

}  // namespace zentrol
