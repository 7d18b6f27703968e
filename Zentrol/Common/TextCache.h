#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QRawFont>
#include <QStaticText>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>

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
        QStaticText laidOut;  // empty when `glyphs` holds the line
        QGlyphRun glyphs;     // a figure, put together from glyphs shaped once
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

    // Figures change every tick, and shaping each new one costs more than
    // drawing it. A line with a figure is put together instead: its numbers
    // from a font's glyphs shaped one by one, its words shaped once each,
    // wherever the font sets two neighbours as it sets them alone (no
    // kerning or ligature between them), which is learnt the first time a
    // pair is met.
    static constexpr int asciiCharacters = 128;
    struct Word {
        QList<quint32> indexes;
        QList<QPointF> positions;
        qreal advance = 0, width = 0;  // where the next glyph goes; the line's width when it ends it
        bool usable = false;
    };
    struct Glyphs {
        QRawFont raw;
        qreal ascent = 0, descent = 0, baseline = 0;
        std::array<int8_t, asciiCharacters> known{};  // 0 not shaped yet, 1 shaped alone, -1 not of this font
        std::array<quint32, asciiCharacters> index{};
        std::array<qreal, asciiCharacters> advance{};
        std::array<qreal, asciiCharacters> overhang{};  // what a line ending with it is wider than its advance
        std::array<int8_t, asciiCharacters * asciiCharacters> pairs{};  // 0 not known, 1 alike, -1 not
        int8_t colonBetweenDigits = 0;
        QHash<QString, Word> words;
    };
    Glyphs& glyphsOf(const QFont& font);
    // Whether `c` has a glyph of the font's own, shaped the first time it is asked for.
    bool hasGlyph(const QFont& font, Glyphs& glyphs, char16_t c);
    bool shapesAlike(const QFont& font, Glyphs& glyphs, const QString& text);
    bool pairShapesAlike(const QFont& font, Glyphs& glyphs, char16_t a, char16_t b);
    const Word& wordOf(const QFont& font, Glyphs& glyphs, const QString& word);
    // `text` put together from glyphs; false when it has to be shaped whole.
    bool assemble(const QFont& font, const QString& text, Fitted& fitted);

    // Figures change every tick: a full cache starts again rather than grow,
    // keeping what it held as the older generation, from which what is still
    // drawn (names, the figures that did not move) comes back unshaped.
    static constexpr qsizetype capacity = 4096;
    QHash<Key, Fitted> entries_;
    QHash<Key, Fitted> older_;
    QHash<QFont, std::shared_ptr<Glyphs>> glyphs_;
};

}  // namespace zentrol
