#include "halvora/HalvoraThemed.h"

#include <QApplication>
#include <QLineEdit>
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

    const QPalette qp = qtPalette(palette, after.tint);
    if (qp != window_->palette()) window_->setPalette(qp);
}

QPalette HalvoraThemed::qtPalette(const HalvoraPalette& palette, std::optional<QColor> tint)
{
    using T = HalvoraThemeColor::Token;
    auto c = [&](T token) { return HalvoraThemeColor::color(token, palette); };
    // Bevels, frames and scroll bar grooves shade from the button and
    // window colours.
    QPalette qp(c(T::surface), c(T::background));
    qp.setColor(QPalette::Window, c(T::background));
    qp.setColor(QPalette::Base, c(T::surface));
    qp.setColor(QPalette::AlternateBase, c(T::elevated));
    qp.setColor(QPalette::Button, c(T::surface));
    qp.setColor(QPalette::WindowText, c(T::text));
    qp.setColor(QPalette::Text, c(T::text));
    qp.setColor(QPalette::ButtonText, c(T::text));
    qp.setColor(QPalette::BrightText, c(T::text));
    qp.setColor(QPalette::PlaceholderText, HalvoraThemeColor::readable(T::textTertiary, palette));
    qp.setColor(QPalette::ToolTipBase, c(T::elevated));
    qp.setColor(QPalette::ToolTipText, c(T::text));
    const QColor highlight = tint.value_or(c(T::accent));
    qp.setColor(QPalette::Highlight, highlight);
    qp.setColor(QPalette::HighlightedText, HalvoraThemeColor::textOn(highlight, palette));
    // Links are read: the accent as far from itself as it must be to read.
    qp.setColor(QPalette::Link, HalvoraThemeColor::readableText(tint.value_or(c(T::accent)), palette));
    qp.setColor(QPalette::Mid, c(T::separator));
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        qp.setColor(QPalette::Disabled, role, c(T::textTertiary));
    return qp;
}

HalvoraApplicationThemed::HalvoraApplicationThemed(HalvoraThemeStore& store)
    : store_(store), found_(QApplication::palette()), style_(std::make_unique<HalvoraStyleHolder>())
{
    connect(&store_, &HalvoraThemeStore::themeIDChanged, this, &HalvoraApplicationThemed::update);
    connect(&store_, &HalvoraThemeStore::modeChanged, this, &HalvoraApplicationThemed::update);
    connect(static_cast<HalvoraEnvironmentNotifier*>(HalvoraEnvironment::notifier()),
            &HalvoraEnvironmentNotifier::changed, this, &HalvoraApplicationThemed::update);
    update();
}

HalvoraApplicationThemed::~HalvoraApplicationThemed()
{
    style_.reset();
    QApplication::setPalette(found_);
}

void HalvoraApplicationThemed::update()
{
    const bool dark = store_.appearanceName().value_or(HalvoraEnvironment::process().colorScheme) ==
                      HalvoraColorScheme::dark;
    const HalvoraPalette& palette = store_.currentTheme().palette(dark);
    const QPalette qp = HalvoraThemed::qtPalette(palette, std::nullopt);
    if (qp != QApplication::palette()) QApplication::setPalette(qp);
}

void halvoraPlainField(QLineEdit* field)
{
    field->setFrame(false);
    field->setAutoFillBackground(false);
    // Only the fill is the field's own; text and placeholder come from the window.
    QPalette own;
    own.setColor(QPalette::Base, Qt::transparent);
    field->setPalette(own);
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
