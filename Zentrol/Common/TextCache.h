#pragma once

#include <QFont>
#include <QHash>
#include <QStaticText>
#include <QString>

class QPainter;
class QRectF;

namespace zentrol {

// Text shaped once and drawn many times. Painted lists draw the same names
// and figures every second; shaping them again for each measure, elision and
// draw costs more than the drawing. Main thread only.
class TextCache {
public:
    static TextCache& shared();

    struct Fitted {
        QString text;    // as shown: elided to the width it was fitted to
        qreal width = 0;  // its advance
        QStaticText laidOut;
        qreal ascent = 0, descent = 0;  // the font's, to place the line without asking it again
    };
    // `text` fitted to `width` with `mode`; an unlimited width never elides.
    const Fitted& fit(const QFont& font, const QString& text, qreal width = -1,
                      Qt::TextElideMode mode = Qt::ElideNone);
    qreal advance(const QFont& font, const QString& text) { return fit(font, text).width; }
    // Draws `text` on one line in `box`, elided to fit, as QPainter::drawText
    // places it; what was drawn.
    const Fitted& draw(QPainter& painter, const QRectF& box, Qt::Alignment alignment, const QFont& font,
                       const QString& text, Qt::TextElideMode mode = Qt::ElideRight);

    qsizetype size() const { return entries_.size() + older_.size(); }

private:
    struct Key {
        QFont font;
        QString text;
        int quarterWidth;
        int mode;
        bool operator==(const Key&) const = default;
    };
    friend size_t qHash(const Key& key, size_t seed) { return qHashMulti(seed, key.font, key.text, key.quarterWidth, key.mode); }

    // Figures change every tick: a full cache starts again rather than grow,
    // keeping what it held as the older generation, from which what is still
    // drawn (names, the figures that did not move) comes back unshaped.
    static constexpr qsizetype capacity = 4096;
    QHash<Key, Fitted> entries_;
    QHash<Key, Fitted> older_;
};

}  // namespace zentrol
