#pragma once

// Needs Qt Gui only, so the widget program (which does not link the kit)
// picks its digit font the same way the kit does.

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QString>
#include <QStringList>

#include <cmath>
#include <initializer_list>

namespace zentrol::halvora {

inline bool digitsAreTabular(const QFont& font)
{
    const QFontMetricsF metrics(font);
    const qreal zero = metrics.horizontalAdvance(QLatin1Char('0'));
    for (char c = '1'; c <= '9'; ++c)
        if (std::abs(metrics.horizontalAdvance(QLatin1Char(c)) - zero) > 0.01) return false;
    return true;
}

// `text` when its digits share one width, else the first installed candidate
// whose digits do, else the fixed-pitch font (which always has them).
inline QString familyWithTabularDigits(const QString& text, std::initializer_list<const char*> candidates)
{
    if (digitsAreTabular(QFont(text))) return text;
    const QStringList installed = QFontDatabase::families();
    for (const char* candidate : candidates) {
        const QString name = QString::fromLatin1(candidate);
        if (installed.contains(name) && digitsAreTabular(QFont(name))) return name;
    }
    return QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family();
}

}  // namespace zentrol::halvora
