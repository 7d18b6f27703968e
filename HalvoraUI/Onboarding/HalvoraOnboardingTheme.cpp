#include "halvora/HalvoraOnboardingTheme.h"

#include <QWidget>

#include "halvora/SoftCapsuleButton.h"
#include "halvora/HalvoraEnvironment.h"
#include "halvora/HalvoraThemeColor.h"

namespace zentrol {

namespace {

using Token = HalvoraThemeColor::Token;

QColor withAlpha(QColor c, qreal alpha)
{
    c.setAlphaF(static_cast<float>(c.alphaF() * alpha));
    return c;
}

bool isDark(const QWidget* w) { return HalvoraEnvironment::of(w).isDark(); }

// Holds the theme set on a widget, as its child.
class ThemeHolder : public QObject {
public:
    explicit ThemeHolder(QWidget* owner, HalvoraOnboardingTheme theme) : QObject(owner), theme(std::move(theme))
    {
        setObjectName(QStringLiteral("halvoraOnboardingTheme"));
    }
    HalvoraOnboardingTheme theme;
};

}  // namespace

HalvoraOnboardingTheme HalvoraOnboardingTheme::system() { return {}; }

QBrush HalvoraOnboardingTheme::accentFor(const QWidget* w) const
{
    return accent.value_or(QBrush(HalvoraThemeColor::resolve(Token::accent, w)));
}

QBrush HalvoraOnboardingTheme::backgroundFor(const QWidget* w) const
{
    return background.value_or(QBrush(HalvoraThemeColor::resolve(Token::background, w)));
}

QBrush HalvoraOnboardingTheme::iconFor(const QWidget* w) const { return icon.value_or(accentFor(w)); }

QBrush HalvoraOnboardingTheme::secondaryTextFor(const QWidget* w) const
{
    return secondaryText.value_or(QBrush(HalvoraThemeColor::resolve(Token::textSecondary, w)));
}

QBrush HalvoraOnboardingTheme::cardFillFor(const QWidget* w) const
{
    return cardFill.value_or(QBrush(withAlpha(HalvoraThemeColor::resolve(Token::text, w), 0.04)));
}

QBrush HalvoraOnboardingTheme::cardBorderFor(const QWidget* w) const
{
    return cardBorder.value_or(QBrush(withAlpha(HalvoraThemeColor::resolve(Token::text, w), 0.1)));
}

QBrush HalvoraOnboardingTheme::tipIconFor(const QWidget* w) const
{
    return tipIcon.value_or(QBrush(isDark(w) ? QColor(255, 214, 10) : QColor(230, 172, 0)));
}

QBrush HalvoraOnboardingTheme::warningFor(const QWidget* w) const
{
    return warning.value_or(QBrush(isDark(w) ? QColor(255, 159, 10) : QColor(224, 120, 0)));
}

QBrush HalvoraOnboardingTheme::successFor(const QWidget* w) const
{
    return success.value_or(QBrush(isDark(w) ? QColor(48, 209, 88) : QColor(36, 160, 72)));
}

QBrush HalvoraOnboardingTheme::currentDotFor(const QWidget* w) const { return currentDot.value_or(accentFor(w)); }

QBrush HalvoraOnboardingTheme::otherDotFor(const QWidget* w) const
{
    return otherDot.value_or(QBrush(withAlpha(HalvoraThemeColor::resolve(Token::textSecondary, w), 0.35)));
}

QAbstractButton* HalvoraOnboardingTheme::makeButton(const QString& title, bool isPrimary) const
{
    if (styleButton) return styleButton(title, isPrimary);
    // The glass capsules: the primary one in the accent, the others plain.
    return new SoftCapsuleButton(title, isPrimary ? SoftCapsuleButton::Prominence::accent
                                                  : SoftCapsuleButton::Prominence::secondary);
}

HalvoraOnboardingTheme HalvoraOnboardingTheme::of(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* holder = w->findChild<ThemeHolder*>(QStringLiteral("halvoraOnboardingTheme"), Qt::FindDirectChildrenOnly))
            return holder->theme;
    }
    return system();
}

void halvoraOnboardingTheme(QWidget* widget, HalvoraOnboardingTheme theme)
{
    if (auto* old = widget->findChild<ThemeHolder*>(QStringLiteral("halvoraOnboardingTheme"), Qt::FindDirectChildrenOnly))
        delete old;
    new ThemeHolder(widget, std::move(theme));
    widget->update();
}

namespace HalvoraOnboardingMotion {

qreal insertionOffset(HalvoraOnboardingPager::Direction direction, bool reduceMotion)
{
    if (reduceMotion) return 0;
    return direction == HalvoraOnboardingPager::Direction::forward ? pageShift : -pageShift;
}

SoftMotionCurve curve(bool reduceMotion)
{
    if (reduceMotion) return SoftMotionCurve::easeInOut(SoftGlass::Motion::reducedDuration);
    return SoftMotionCurve::springCurve(SoftGlass::Motion::selection);
}

}  // namespace HalvoraOnboardingMotion

}  // namespace zentrol
