#include "halvora/SoftDockTextField.h"

#include "halvora/HalvoraEnvironment.h"
#include "halvora/HalvoraLabel.h"

namespace zentrol {

SoftDockTextField::SoftDockTextField(const QString& placeholder, std::function<void()> onSubmit, QWidget* parent)
    : QLineEdit(parent), onSubmit_(std::move(onSubmit))
{
    setPlaceholderText(placeholder);
    setAccessibleName(placeholder);
    setFrame(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setFont(HalvoraLabel::systemFont(13.5));
    connect(this, &QLineEdit::returnPressed, this, [this] {
        if (onSubmit_) onSubmit_();
    });
    followEnvironment();
}

void SoftDockTextField::followEnvironment()
{
    const HalvoraEnvironment env = HalvoraEnvironment::of(this);
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::Text, HalvoraLabel::toneColor(HalvoraLabel::Tone::primary, env));
    p.setColor(QPalette::PlaceholderText, HalvoraLabel::toneColor(HalvoraLabel::Tone::tertiary, env));
    if (p != palette()) setPalette(p);
}

void SoftDockTextField::paintEvent(QPaintEvent* event)
{
    // The appearance may have changed since the last paint; a palette change
    // schedules one more paint with the new colours.
    followEnvironment();
    QLineEdit::paintEvent(event);
}

}  // namespace zentrol
