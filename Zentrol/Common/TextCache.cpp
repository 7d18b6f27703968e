#include "Zentrol/Common/TextCache.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace zentrol {

namespace {

// What numbers are written in; a run of them is laid out glyph by glyph.
bool figureCharacter(char16_t c)
{
    return (c >= u'0' && c <= u'9') || c == u'.' || c == u',' || c == u'%' || c == u'/' || c == u'+' || c == u'-' ||
           c == u':';
}

// `text` shaped on one line: its glyph run (none when it took more than one
// font or run), its advance and its width, which takes in the last glyph's
// overhang.
struct Shaped {
    QGlyphRun run;
    qreal advance = 0, width = 0;
};
Shaped shapeLine(const QFont& font, const QString& text)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    Shaped shaped;
    if (runs.size() == 1) shaped.run = runs.front();
    if (line.isValid()) {
        shaped.advance = line.horizontalAdvance();
        shaped.width = line.naturalTextWidth();
    }
    return shaped;
}

constexpr qsizetype wordsKept = 512;

}  // namespace

TextCache::Glyphs& TextCache::glyphsOf(const QFont& font)
{
    if (const auto found = glyphs_.constFind(font); found != glyphs_.cend()) return **found;
    auto glyphs = std::make_shared<Glyphs>();
    const QFontMetricsF metrics(font);
    glyphs->ascent = metrics.ascent();
    glyphs->descent = metrics.descent();
    return **glyphs_.insert(font, std::move(glyphs));
}

bool TextCache::hasGlyph(const QFont& font, Glyphs& glyphs, char16_t c)
{
    if (c < u' ' || c >= asciiCharacters - 1) return false;
    int8_t& known = glyphs.known[c];
    if (known != 0) return known > 0;
    known = -1;
    const auto [run, advance, width] = shapeLine(font, QString(QChar(c)));
    if (run.glyphIndexes().size() != 1 || run.glyphIndexes().front() == 0) return false;  // shaped elsewhere, or missing
    if (!glyphs.raw.isValid()) {
        glyphs.raw = run.rawFont();
        glyphs.baseline = run.positions().front().y();
    } else if (run.rawFont() != glyphs.raw || run.positions().front().y() != glyphs.baseline) {
        return false;  // from a fallback font
    }
    glyphs.index[c] = run.glyphIndexes().front();
    glyphs.advance[c] = advance;
    glyphs.overhang[c] = width - advance;
    known = 1;
    return true;
}

bool TextCache::shapesAlike(const QFont& font, Glyphs& glyphs, const QString& text)
{
    const auto [run, advance, width] = shapeLine(font, text);
    if (run.rawFont() != glyphs.raw || run.glyphIndexes().size() != text.size()) return false;
    qreal x = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (!hasGlyph(font, glyphs, c) || run.glyphIndexes()[i] != glyphs.index[c] ||
            run.positions()[i] != QPointF(x, glyphs.baseline))
            return false;
        x += glyphs.advance[c];
    }
    return advance == x && width == x + glyphs.overhang[text.back().unicode()];
}

bool TextCache::pairShapesAlike(const QFont& font, Glyphs& glyphs, char16_t a, char16_t b)
{
    int8_t& known = glyphs.pairs[static_cast<size_t>(a) * asciiCharacters + b];
    if (known == 0)
        known = hasGlyph(font, glyphs, a) && hasGlyph(font, glyphs, b) && shapesAlike(font, glyphs, QString(QChar(a)) + QChar(b))
                    ? 1
                    : -1;
    return known > 0;
}

const TextCache::Word& TextCache::wordOf(const QFont& font, Glyphs& glyphs, const QString& word)
{
    if (const auto found = glyphs.words.constFind(word); found != glyphs.words.cend()) return *found;
    if (glyphs.words.size() >= wordsKept) glyphs.words.clear();
    Word shaped;
    const auto [run, advance, width] = shapeLine(font, word);
    shaped.usable = run.rawFont() == glyphs.raw && !run.glyphIndexes().isEmpty() &&
                    std::all_of(run.positions().cbegin(), run.positions().cend(),
                                [&](const QPointF& at) { return at.y() == glyphs.baseline; });
    if (shaped.usable) {
        shaped.indexes = run.glyphIndexes();
        shaped.positions = run.positions();
        shaped.advance = advance;
        shaped.width = width;
    }
    return *glyphs.words.insert(word, std::move(shaped));
}

bool TextCache::assemble(const QFont& font, const QString& text, Fitted& fitted)
{
    // Only a line with a figure in it changes from tick to tick; any other
    // is shaped once and kept.
    if (text.isEmpty() || text.size() > 64) return false;
    bool digit = false;
    for (const QChar c : text) {
        if (c.unicode() < u' ' || c.unicode() >= asciiCharacters - 1) return false;
        digit = digit || c.isDigit();
    }
    if (!digit) return false;
    Glyphs& glyphs = glyphsOf(font);
    // A digit's glyph names the font the words are checked against.
    if (!hasGlyph(font, glyphs, u'0')) return false;

    QList<quint32> indexes;
    QList<QPointF> positions;
    indexes.reserve(text.size());
    positions.reserve(text.size());
    qreal x = 0, overhang = 0;
    const auto place = [&](char16_t c) {
        indexes.push_back(glyphs.index[c]);
        positions.push_back(QPointF(x, glyphs.baseline));
        x += glyphs.advance[c];
        overhang = glyphs.overhang[c];
    };
    for (qsizetype at = 0; at < text.size();) {
        // Spaces and figures go glyph by glyph, checked against the glyph
        // before; a word goes as the font shaped it, checked at its ends.
        const char16_t c = text[at].unicode();
        if (at > 0 && !pairShapesAlike(font, glyphs, text[at - 1].unicode(), c)) return false;
        if (c == u' ' || figureCharacter(c)) {
            if (!hasGlyph(font, glyphs, c)) return false;
            if (c == u':' && at > 0 && at + 1 < text.size() && text[at - 1].isDigit() && text[at + 1].isDigit()) {
                // Some fonts raise a colon between digits: ask for that once.
                if (glyphs.colonBetweenDigits == 0)
                    glyphs.colonBetweenDigits = shapesAlike(font, glyphs, QStringLiteral("0:0")) ? 1 : -1;
                if (glyphs.colonBetweenDigits < 0) return false;
            }
            place(c);
            ++at;
            continue;
        }
        qsizetype end = at + 1;
        while (end < text.size() && text[end] != u' ' && !figureCharacter(text[end].unicode())) ++end;
        const Word& word = wordOf(font, glyphs, text.mid(at, end - at));
        if (!word.usable) return false;
        for (qsizetype i = 0; i < word.indexes.size(); ++i) {
            indexes.push_back(word.indexes[i]);
            positions.push_back(QPointF(x + word.positions[i].x(), glyphs.baseline));
        }
        x += word.advance;
        overhang = word.width - word.advance;
        at = end;
    }
    fitted.text = text;
    fitted.width = x + overhang;
    fitted.ascent = glyphs.ascent;
    fitted.descent = glyphs.descent;
    fitted.glyphs.setRawFont(glyphs.raw);
    fitted.glyphs.setGlyphIndexes(indexes);
    fitted.glyphs.setPositions(positions);
    return true;
}

TextCache& TextCache::shared()
{
    static TextCache cache;
    return cache;
}

const TextCache::Fitted& TextCache::fit(const QFont& font, const QString& text, qreal width, Qt::TextElideMode mode)
{
    const bool limited = width >= 0 && mode != Qt::ElideNone;
    Key key{font, text, limited ? static_cast<int>(std::lround(width * 4)) : -1, limited ? static_cast<int>(mode) : -1};
    if (const auto found = entries_.constFind(key); found != entries_.cend()) return *found;
    if (limited) {
        // Text measured first and drawn after: what fits is the measured line.
        const Key whole{font, text, -1, -1};
        if (const auto found = entries_.constFind(whole); found != entries_.cend() && found->width <= width) return *found;
    }
    if (entries_.size() >= capacity) older_ = std::exchange(entries_, {});
    if (const auto found = older_.find(key); found != older_.end()) {
        Fitted kept = std::move(*found);
        older_.erase(found);
        return *entries_.insert(std::move(key), std::move(kept));
    }
    Fitted fitted;
    if (assemble(font, text, fitted) && !(limited && fitted.width > width))
        return *entries_.insert(std::move(key), std::move(fitted));
    fitted = Fitted();
    // Most text fits: lay it out once and measure the layout; only text
    // that does not fit is shaped again to elide it.
    const auto layOut = [&](const QString& shown) {
        fitted.text = shown;
        fitted.laidOut.setText(shown);
        fitted.laidOut.setTextFormat(Qt::PlainText);
        fitted.laidOut.setPerformanceHint(QStaticText::AggressiveCaching);
        fitted.laidOut.prepare(QTransform(), font);
        fitted.width = fitted.laidOut.size().width();
    };
    const QFontMetricsF metrics(font);
    fitted.ascent = metrics.ascent();
    fitted.descent = metrics.descent();
    layOut(text);
    if (limited && fitted.width > width) layOut(metrics.elidedText(text, mode, width));
    return *entries_.insert(std::move(key), std::move(fitted));
}

const TextCache::Fitted& TextCache::draw(QPainter& painter, const QRectF& box, Qt::Alignment alignment, const QFont& font,
                                         const QString& text, Qt::TextElideMode mode)
{
    const Fitted& fitted = fit(font, text, box.width(), mode);
    qreal x = box.left();
    if (alignment & Qt::AlignRight) x = box.right() - fitted.width;
    else if (alignment & Qt::AlignHCenter) x = box.left() + (box.width() - fitted.width) / 2;
    const qreal lineHeight = fitted.ascent + fitted.descent;
    qreal y = box.top();
    if (alignment & Qt::AlignBottom) y = box.bottom() - lineHeight;
    else if (alignment & Qt::AlignVCenter) y = box.top() + (box.height() - lineHeight) / 2;
    painter.setFont(font);
    if (fitted.glyphs.isEmpty()) painter.drawStaticText(QPointF(x, y), fitted.laidOut);
    else painter.drawGlyphRun(QPointF(x, y), fitted.glyphs);
    return fitted;
}

}  // namespace zentrol
