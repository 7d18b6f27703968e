#include "halvora/HalvoraSectionHeader.h"

#include <QHBoxLayout>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "halvora/HalvoraLabel.h"

namespace zentrol {

namespace {

// Upper case without the user's locale (no Turkish dotted I).
QString upperCased(const QString& text)
{
    const auto utf16 = reinterpret_cast<const char16_t*>(text.utf16());
    icu::UnicodeString s(utf16, static_cast<int32_t>(text.size()));
    s.toUpper(icu::Locale::getRoot());
    return QString(reinterpret_cast<const QChar*>(s.getBuffer()), s.length());
}

}  // namespace

HalvoraSectionHeader::HalvoraSectionHeader(const QString& title, QWidget* trailing, QWidget* parent) : QWidget(parent)
{
    QFont font = HalvoraLabel::systemFont(11, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    title_ = new HalvoraLabel(upperCased(title), font, HalvoraLabel::Tone::secondary);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(title_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    if (trailing) row->addWidget(trailing, 0, Qt::AlignVCenter);
}

}  // namespace zentrol
