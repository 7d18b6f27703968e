#include "halvora/HalvoraThemed.h"

#include <QPalette>
#include <QWidget>

#include "halvora/HalvoraThemeColor.h"
#include "halvora/HalvoraThemeStore.h"

namespace zentrol {

bool halvoraThemingEnabled = true;

HalvoraThemed::HalvoraThemed(QWidget* window, HalvoraThemeStore& store) : QObject(window), window_(window), store_(store)
{
    connect(&store_, &HalvoraThemeStore::themeIDChanged, this, &HalvoraThemed::update);
    connect(&store_, &HalvoraThemeStore::modeChanged, this, &HalvoraThemed::update);
    connect(static_cast<HalvoraEnvironmentNotifier*>(HalvoraEnvironment::notifier()),
            &HalvoraEnvironmentNotifier::changed, this, &HalvoraThemed::update);
    update();
}

void HalvoraThemed::update()
{
    if (!window_) return;
    const HalvoraTheme& theme = store_.currentTheme();
    const auto before = HalvoraEnvironment::overrides(window_);
    auto after = before;
    after.colorScheme = store_.appearanceName();
    after.themeID = theme.id();
    const auto inherited = window_->parentWidget() ? HalvoraEnvironment::of(window_->parentWidget()).colorScheme
                                                   : HalvoraEnvironment::process().colorScheme;
    const bool dark = after.colorScheme.value_or(inherited) == HalvoraColorScheme::dark;
    const HalvoraPalette& palette = theme.palette(dark);
    after.tint = palette.accent ? std::optional<QColor>(HalvoraThemeColor::color(HalvoraThemeColor::Token::accent, palette))
                                : std::nullopt;
    if (before.colorScheme != after.colorScheme || before.themeID != after.themeID || before.tint != after.tint)
        HalvoraEnvironment::modify(window_, [&](HalvoraEnvironmentOverrides& o) { o = after; });

    using T = HalvoraThemeColor::Token;
    auto c = [&](T token) { return HalvoraThemeColor::color(token, palette); };
    QPalette qp = window_->palette();
    qp.setColor(QPalette::Window, c(T::background));
    qp.setColor(QPalette::Base, c(T::surface));
    qp.setColor(QPalette::AlternateBase, c(T::elevated));
    qp.setColor(QPalette::Button, c(T::surface));
    qp.setColor(QPalette::WindowText, c(T::text));
    qp.setColor(QPalette::Text, c(T::text));
    qp.setColor(QPalette::ButtonText, c(T::text));
    qp.setColor(QPalette::PlaceholderText, c(T::textTertiary));
    qp.setColor(QPalette::Highlight, after.tint.value_or(c(T::accent)));
    qp.setColor(QPalette::HighlightedText, Qt::white);
    qp.setColor(QPalette::Mid, c(T::separator));
    if (qp != window_->palette()) window_->setPalette(qp);
}

HalvoraThemed* halvoraThemed(QWidget* window, HalvoraThemeStore& store)
{
    return window ? new HalvoraThemed(window, store) : nullptr;
}

HalvoraThemed* halvoraThemed(QWidget* window) { return halvoraThemed(window, HalvoraThemeStore::shared()); }

HalvoraThemed* halvoraThemedIfEnabled(QWidget* window)
{
    return halvoraThemingEnabled ? halvoraThemed(window) : nullptr;
}

}  // namespace zentrol
