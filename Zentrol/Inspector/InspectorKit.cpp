#include "Zentrol/Inspector/InspectorKit.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

#include "halvora/HalvoraContrast.h"
#include "halvora/HalvoraEnvironment.h"
#include "halvora/HalvoraSymbol.h"
#include "halvora/HalvoraThemeColor.h"

namespace zentrol {

using Token = HalvoraThemeColor::Token;

bool InspectorStyle::isDark(const QWidget* w) { return HalvoraEnvironment::of(w).isDark(); }
QColor InspectorStyle::text(const QWidget* w) { return HalvoraThemeColor::resolve(Token::text, w); }
QColor InspectorStyle::textSecondary(const QWidget* w) { return HalvoraThemeColor::resolve(Token::textSecondary, w); }
QColor InspectorStyle::textTertiary(const QWidget* w) { return HalvoraThemeColor::resolve(Token::textTertiary, w); }
QColor InspectorStyle::accent(const QWidget* w) { return HalvoraThemeColor::resolve(Token::accent, w); }
QColor InspectorStyle::accentText(const QWidget* w) { return HalvoraThemeColor::accentText(w); }
QColor InspectorStyle::surface(const QWidget* w) { return HalvoraThemeColor::resolve(Token::surface, w); }
QColor InspectorStyle::elevated(const QWidget* w) { return HalvoraThemeColor::resolve(Token::elevated, w); }
QColor InspectorStyle::stroke(const QWidget* w) { return HalvoraThemeColor::resolve(Token::separator, w); }

QColor InspectorStyle::faintFill(const QWidget* w)
{
    QColor c = text(w);
    c.setAlphaF(isDark(w) ? 0.10f : 0.07f);
    return c;
}

QColor InspectorStyle::seriesColor(const QWidget* w, bool secondary)
{
    if (!secondary) return accent(w);
    return isDark(w) ? QColor(0x4F, 0xD1, 0xC0) : QColor(0x1E, 0x9E, 0x90);
}

QColor InspectorStyle::levelColor(const QWidget* w, StatusLevel level)
{
    const bool dark = isDark(w);
    switch (level) {
    case StatusLevel::normal: return dark ? QColor(0x4C, 0xC4, 0x6A) : QColor(0x1F, 0x8A, 0x3E);
    case StatusLevel::elevated: return dark ? QColor(0xFF, 0xB3, 0x40) : QColor(0xB8, 0x6A, 0x00);
    case StatusLevel::critical: return dark ? QColor(0xFF, 0x6B, 0x60) : QColor(0xC6, 0x28, 0x28);
    }
    return text(w);
}

// --- Symbols ---------------------------------------------------------------

namespace {

QPen strokePen(const QColor& color, qreal width)
{
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

void shield(QPainterPath& path, const QRectF& r)
{
    path.moveTo(r.center().x(), r.top());
    path.lineTo(r.right(), r.top() + r.height() * 0.18);
    path.cubicTo(r.right(), r.top() + r.height() * 0.65, r.center().x() + r.width() * 0.2, r.bottom() - r.height() * 0.08,
                 r.center().x(), r.bottom());
    path.cubicTo(r.center().x() - r.width() * 0.2, r.bottom() - r.height() * 0.08, r.left(),
                 r.top() + r.height() * 0.65, r.left(), r.top() + r.height() * 0.18);
    path.closeSubpath();
}

}  // namespace

void InspectorSymbol::paint(QPainter& p, const QString& name, const QRectF& rect, const QColor& color)
{
    const qreal side = std::min(rect.width(), rect.height());
    const QRectF r(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    const qreal lw = std::max<qreal>(1.1, side / 11);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(strokePen(color, lw));
    p.setBrush(Qt::NoBrush);
    const QRectF in = r.adjusted(side * 0.12, side * 0.12, -side * 0.12, -side * 0.12);
    if (name == "xmark") {
        const QRectF x = r.adjusted(side * 0.25, side * 0.25, -side * 0.25, -side * 0.25);
        p.drawLine(x.topLeft(), x.bottomRight());
        p.drawLine(x.topRight(), x.bottomLeft());
    } else if (name == "xmark.circle") {
        p.drawEllipse(in);
        const QRectF x = r.adjusted(side * 0.35, side * 0.35, -side * 0.35, -side * 0.35);
        p.drawLine(x.topLeft(), x.bottomRight());
        p.drawLine(x.topRight(), x.bottomLeft());
    } else if (name == "folder") {
        QPainterPath path;
        const QRectF f(in.left(), in.top() + in.height() * 0.15, in.width(), in.height() * 0.7);
        path.moveTo(f.left(), f.bottom());
        path.lineTo(f.left(), f.top());
        path.lineTo(f.left() + f.width() * 0.38, f.top());
        path.lineTo(f.left() + f.width() * 0.48, f.top() + f.height() * 0.16);
        path.lineTo(f.right(), f.top() + f.height() * 0.16);
        path.lineTo(f.right(), f.bottom());
        path.closeSubpath();
        p.drawPath(path);
    } else if (name == "doc" || name == "doc.on.doc") {
        const bool two = name == "doc.on.doc";
        const QRectF d = two ? QRectF(in.left() + in.width() * 0.28, in.top(), in.width() * 0.62, in.height() * 0.75)
                             : QRectF(in.left() + in.width() * 0.18, in.top(), in.width() * 0.64, in.height());
        p.drawRoundedRect(d, side * 0.08, side * 0.08);
        if (two) {
            QPainterPath back;
            back.moveTo(d.left() - in.width() * 0.18, d.top() + in.height() * 0.2);
            back.lineTo(d.left() - in.width() * 0.18, in.bottom());
            back.lineTo(d.right() - in.width() * 0.2, in.bottom());
            p.drawPath(back);
        }
    } else if (name == "ellipsis.circle" || name == "ellipsis") {
        if (name == "ellipsis.circle") p.drawEllipse(in);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        for (int i = -1; i <= 1; ++i)
            p.drawEllipse(QPointF(r.center().x() + i * side * 0.2, r.center().y()), lw * 0.75, lw * 0.75);
    } else if (name == "tablecells") {
        p.drawRoundedRect(in.adjusted(0, side * 0.08, 0, -side * 0.08), side * 0.08, side * 0.08);
        const QRectF t = in.adjusted(0, side * 0.08, 0, -side * 0.08);
        p.drawLine(QPointF(t.left(), t.center().y()), QPointF(t.right(), t.center().y()));
        p.drawLine(QPointF(t.left() + t.width() / 3, t.top()), QPointF(t.left() + t.width() / 3, t.bottom()));
        p.drawLine(QPointF(t.left() + 2 * t.width() / 3, t.top()), QPointF(t.left() + 2 * t.width() / 3, t.bottom()));
    } else if (name == "checkmark.shield.fill" || name == "shield.slash") {
        QPainterPath path;
        shield(path, in);
        if (name == "checkmark.shield.fill") {
            p.fillPath(path, color);
            p.setPen(strokePen(Qt::white, lw));
            p.drawPolyline(QPolygonF({QPointF(in.left() + in.width() * 0.3, in.center().y()),
                                      QPointF(in.center().x() - in.width() * 0.05, in.center().y() + in.height() * 0.18),
                                      QPointF(in.right() - in.width() * 0.27, in.top() + in.height() * 0.3)}));
        } else {
            p.drawPath(path);
            p.drawLine(r.topLeft() + QPointF(side * 0.1, side * 0.1), r.bottomRight() - QPointF(side * 0.1, side * 0.1));
        }
    } else if (name == "network") {
        p.drawEllipse(in);
        p.drawEllipse(QRectF(in.center().x() - in.width() * 0.22, in.top(), in.width() * 0.44, in.height()));
        p.drawLine(QPointF(in.left(), in.center().y()), QPointF(in.right(), in.center().y()));
    } else if (name == "arrow.left.arrow.right") {
        const qreal y1 = in.top() + in.height() * 0.3, y2 = in.top() + in.height() * 0.7, a = side * 0.16;
        p.drawLine(QPointF(in.left(), y1), QPointF(in.right(), y1));
        p.drawPolyline(QPolygonF({QPointF(in.right() - a, y1 - a), QPointF(in.right(), y1), QPointF(in.right() - a, y1 + a)}));
        p.drawLine(QPointF(in.left(), y2), QPointF(in.right(), y2));
        p.drawPolyline(QPolygonF({QPointF(in.left() + a, y2 - a), QPointF(in.left(), y2), QPointF(in.left() + a, y2 + a)}));
    } else if (name == "questionmark.square.dashed" || name == "questionmark.circle") {
        if (name == "questionmark.circle") {
            p.drawEllipse(in);
        } else {
            QPen dashed = strokePen(color, lw);
            dashed.setDashPattern({2, 2});
            p.setPen(dashed);
            p.drawRoundedRect(in, side * 0.12, side * 0.12);
            p.setPen(strokePen(color, lw));
        }
        QFont f = p.font();
        f.setPixelSize(std::max(6, static_cast<int>(side * 0.55)));
        f.setBold(true);
        p.setFont(f);
        p.drawText(in, Qt::AlignCenter, QStringLiteral("?"));
    } else if (name == "scope") {
        p.drawEllipse(in);
        p.drawEllipse(in.adjusted(side * 0.22, side * 0.22, -side * 0.22, -side * 0.22));
        p.drawLine(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.top() + side * 0.3));
        p.drawLine(QPointF(r.center().x(), r.bottom()), QPointF(r.center().x(), r.bottom() - side * 0.3));
        p.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.left() + side * 0.3, r.center().y()));
        p.drawLine(QPointF(r.right(), r.center().y()), QPointF(r.right() - side * 0.3, r.center().y()));
    } else if (name == "square.stack.3d.up.slash") {
        const qreal d = side * 0.12;
        for (int i = 2; i >= 0; --i)
            p.drawRoundedRect(QRectF(in.left() + i * d, in.top() + (2 - i) * d, in.width() - 2 * d, in.height() - 2 * d),
                              side * 0.06, side * 0.06);
        p.drawLine(r.topLeft() + QPointF(side * 0.08, side * 0.08), r.bottomRight() - QPointF(side * 0.08, side * 0.08));
    } else if (name == "chevron.right" || name == "chevron.down") {
        const QRectF c = r.adjusted(side * 0.32, side * 0.32, -side * 0.32, -side * 0.32);
        if (name == "chevron.right")
            p.drawPolyline(QPolygonF({c.topLeft() + QPointF(c.width() * 0.2, 0), QPointF(c.right() - c.width() * 0.1, c.center().y()),
                                      c.bottomLeft() + QPointF(c.width() * 0.2, 0)}));
        else
            p.drawPolyline(QPolygonF({c.topLeft() + QPointF(0, c.height() * 0.2), QPointF(c.center().x(), c.bottom() - c.height() * 0.1),
                                      c.topRight() + QPointF(0, c.height() * 0.2)}));
    } else if (name == "checkmark") {
        p.drawPolyline(QPolygonF({QPointF(in.left() + in.width() * 0.1, in.center().y()),
                                  QPointF(in.center().x() - in.width() * 0.08, in.bottom() - in.height() * 0.2),
                                  QPointF(in.right() - in.width() * 0.05, in.top() + in.height() * 0.2)}));
    } else if (HalvoraSymbol::has(name)) {
        p.restore();
        HalvoraSymbol::paint(p, name, rect, side / 1.3, color);
        return;
    }
    p.restore();
}

// --- Text ------------------------------------------------------------------

InspectorText::InspectorText(const QString& text, HalvoraType::Style style, ColorFor color, QWidget* parent)
    : QLabel(parent), full_(text), color_(std::move(color))
{
    halvoraType(this, style);
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(HalvoraEnvironment::notifier(), SIGNAL(changed()), this, SLOT(update()));
    relayout();
}

void InspectorText::setFullText(const QString& text)
{
    if (text == full_) return;
    full_ = text;
    relayout();
    updateGeometry();
}

void InspectorText::setColorFor(ColorFor color)
{
    color_ = std::move(color);
    update();
}

void InspectorText::setSingleLine(Qt::TextElideMode mode)
{
    singleLine_ = true;
    elide_ = mode;
    maxLines_ = 1;
    setWordWrap(false);
    // An elided line takes what it is given; a whole one asks for its width.
    setSizePolicy(mode == Qt::ElideNone ? QSizePolicy::Preferred : QSizePolicy::Ignored, QSizePolicy::Fixed);
    relayout();
}

void InspectorText::setMaxLines(int lines)
{
    singleLine_ = false;
    maxLines_ = std::max(1, lines);
    setWordWrap(true);
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    relayout();
}

void InspectorText::setSelectable(bool selectable)
{
    setTextInteractionFlags(selectable ? Qt::TextSelectableByMouse : Qt::NoTextInteraction);
    if (selectable) setCursor(Qt::IBeamCursor);
}

void InspectorText::setSymbol(const QString& symbol)
{
    symbol_ = symbol;
    const int side = symbol.isEmpty() ? 0 : fontMetrics().height();
    setIndent(-1);
    setContentsMargins(symbol.isEmpty() ? 0 : side + 4, 0, 0, 0);
    update();
}

QSize InspectorText::sizeHint() const
{
    const QFontMetrics m(font());
    const int left = contentsMargins().left();
    if (singleLine_) return {m.horizontalAdvance(full_) + left + 1, m.height()};
    const int w = std::min(m.horizontalAdvance(full_) + left + 1, 320);
    return {w, heightForWidth(w)};
}

QSize InspectorText::minimumSizeHint() const
{
    const QFontMetrics m(font());
    return {std::min(40, sizeHint().width()), m.height()};
}

int InspectorText::heightForWidth(int width) const
{
    const QFontMetrics m(font());
    if (singleLine_) return m.height();
    const QRect bounds = m.boundingRect(QRect(0, 0, std::max(1, width - contentsMargins().left()), 100000),
                                        Qt::TextWordWrap | Qt::TextWrapAnywhere, full_);
    const int lines = std::max(1, static_cast<int>(std::ceil(bounds.height() / static_cast<double>(m.lineSpacing()))));
    return std::min(lines, maxLines_) * m.lineSpacing();
}

void InspectorText::relayout()
{
    if (!singleLine_) {
        // Long words (paths, switches) break anywhere rather than overflow.
        QString breakable;
        breakable.reserve(full_.size() * 2);
        for (const QChar c : full_) {
            breakable += c;
            if (c == '/' || c == '-' || c == '=' || c == ',' || c == '.') breakable += QChar(0x200B);
        }
        QLabel::setText(breakable);
        return;
    }
    const QFontMetrics m(font());
    const int available = width() - contentsMargins().left();
    if (elide_ == Qt::ElideNone || available <= 0) {
        QLabel::setText(full_);
        return;
    }
    QLabel::setText(m.elidedText(full_, elide_, available));
}

void InspectorText::applyColor()
{
    const QColor color = color_ ? color_(this) : InspectorStyle::text(this);
    QPalette p = palette();
    if (p.color(QPalette::WindowText) != color) {
        p.setColor(QPalette::WindowText, color);
        p.setColor(QPalette::Text, color);
        setPalette(p);
    }
}

void InspectorText::paintEvent(QPaintEvent* event)
{
    applyColor();
    QLabel::paintEvent(event);
    if (!symbol_.isEmpty()) {
        QPainter p(this);
        const int side = fontMetrics().height();
        InspectorSymbol::paint(p, symbol_, QRectF(0, (height() - side) / 2.0, side, side),
                               palette().color(QPalette::WindowText));
    }
}

void InspectorText::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    if (singleLine_) relayout();
}

void InspectorText::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) relayout();
}

// --- Selectable value ------------------------------------------------------

InspectorValue::InspectorValue(const QString& text, HalvoraType::Style style, int maxLines, QWidget* parent)
    : QPlainTextEdit(parent), maxLines_(maxLines)
{
    halvoraType(this, style);
    setReadOnly(true);
    setFrameShape(QFrame::NoFrame);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document()->setDocumentMargin(0);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    if (maxLines_ > 0) {
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Its layout gives it the height for its width; a fixed height set
        // at the last width would hold the next measure to that width's.
        QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    setPlainText(text);
    setToolTip(text.size() > 60 ? text : QString());
}

void InspectorValue::setText(const QString& text)
{
    if (text == toPlainText()) return;
    setPlainText(text);
    updateGeometry();
}

int InspectorValue::heightForWidth(int width) const
{
    const QFontMetrics m(font());
    if (maxLines_ <= 0) return 10 * m.lineSpacing();
    QTextDocument doc;
    doc.setDefaultFont(font());
    doc.setDocumentMargin(0);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    doc.setDefaultTextOption(option);
    doc.setPlainText(toPlainText());
    doc.setTextWidth(std::max(1, width));
    const int lines = std::max(1, static_cast<int>(std::lround(doc.size().height() / m.lineSpacing())));
    return std::min(lines, maxLines_) * m.lineSpacing();
}

QSize InspectorValue::sizeHint() const
{
    const int w = std::min(QFontMetrics(font()).horizontalAdvance(toPlainText()) + 4, 320);
    return {w, heightForWidth(w)};
}

QSize InspectorValue::minimumSizeHint() const { return {40, QFontMetrics(font()).lineSpacing()}; }

void InspectorValue::applyColor()
{
    const QColor color = InspectorStyle::text(this);
    QPalette p = palette();
    if (p.color(QPalette::Text) != color) {
        p.setColor(QPalette::Text, color);
        QColor selection = InspectorStyle::accent(this);
        selection.setAlphaF(0.35f);
        p.setColor(QPalette::Highlight, selection);
        p.setColor(QPalette::HighlightedText, color);
        setPalette(p);
    }
}

void InspectorValue::paintEvent(QPaintEvent* event)
{
    applyColor();
    QPlainTextEdit::paintEvent(event);
}

// --- Section ---------------------------------------------------------------

InspectorSection::InspectorSection(const QString& title, QWidget* parent) : QWidget(parent), titleText_(title)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 10, 10, 10);
    outer->setSpacing(7);
    title_ = new InspectorText(title, HalvoraType::Style::sectionLabel, InspectorStyle::textSecondary);
    title_->setSingleLine(Qt::ElideRight);
    title_->setAccessibleName(title);
    outer->addWidget(title_);
    content_ = new QVBoxLayout;
    content_->setContentsMargins(0, 0, 0, 0);
    content_->setSpacing(6);
    outer->addLayout(content_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    setAccessibleName(title);
}

void InspectorSection::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(InspectorStyle::stroke(this), 1));
    p.setBrush(InspectorStyle::elevated(this));
    p.drawRoundedRect(r, 10, 10);
}

// --- Grid ------------------------------------------------------------------

InspectorGrid::InspectorGrid()
{
    setContentsMargins(0, 0, 0, 0);
    setHorizontalSpacing(10);
    setVerticalSpacing(6);
    setColumnStretch(1, 1);
}

QWidget* InspectorGrid::addField(const QString& label, const QString& value, bool selectable)
{
    QWidget* widget = nullptr;
    if (selectable) {
        widget = new InspectorValue(value, HalvoraType::Style::subheadline, 4);
    } else {
        auto* text = new InspectorText(value, HalvoraType::Style::subheadline);
        text->setMaxLines(3);
        widget = text;
    }
    addRow(label, widget);
    return widget;
}

void InspectorGrid::addRow(const QString& label, QWidget* value)
{
    auto* name = new InspectorText(label, HalvoraType::Style::subheadline, InspectorStyle::textSecondary);
    name->setSingleLine(Qt::ElideNone);
    name->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    name->setObjectName(QStringLiteral("fieldLabel"));
    addWidget(name, rows_, 0, Qt::AlignLeft | Qt::AlignTop);
    addWidget(value, rows_, 1, Qt::AlignTop);
    ++rows_;
}

QString InspectorGrid::labelAt(int row) const
{
    if (auto* item = itemAtPosition(row, 0))
        if (auto* text = qobject_cast<InspectorText*>(item->widget())) return text->fullText();
    return {};
}

// --- Chart -----------------------------------------------------------------

InspectorChart::InspectorChart(const QString& title, QWidget* parent) : QWidget(parent), title_(title)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(title);
}

void InspectorChart::setData(const QString& value, std::vector<double> values, double floor, QColor color,
                             std::optional<std::vector<double>> secondary)
{
    value_ = value;
    values_ = std::move(values);
    floor_ = floor;
    color_ = color;
    secondary_ = std::move(secondary);
    setAccessibleDescription(value);
    update();
}

QSize InspectorChart::sizeHint() const
{
    const int top = static_cast<int>(std::ceil(HalvoraType::font(HalvoraType::Style::callout).pointSizeF() * 1.4));
    return {240, top + 4 + 42};
}

void InspectorChart::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont labelFont = HalvoraType::font(HalvoraType::Style::sectionLabel);
    QFont valueFont = HalvoraType::spec(HalvoraType::Style::callout)
                          .withWeight(HalvoraFontWeight::semibold)
                          .withTabularDigits(true)
                          .font();
    const int top = height() - 42 - 4;
    p.setFont(labelFont);
    p.setPen(InspectorStyle::textSecondary(this));
    p.drawText(QRectF(0, 0, width() / 2.0, top), Qt::AlignLeft | Qt::AlignVCenter, title_);
    p.setFont(valueFont);
    p.setPen(InspectorStyle::text(this));
    p.drawText(QRectF(width() / 3.0, 0, width() * 2 / 3.0, top), Qt::AlignRight | Qt::AlignVCenter, value_);

    const QRectF chart(0, top + 4, width(), 42);
    // Baseline.
    p.setPen(QPen(InspectorStyle::stroke(this), 1));
    p.drawLine(QPointF(chart.left(), chart.bottom() - 0.5), QPointF(chart.right(), chart.bottom() - 0.5));
    constexpr int capacity = 60;
    double maximum = floor_;
    for (double v : values_) maximum = std::max(maximum, v);
    if (secondary_)
        for (double v : *secondary_) maximum = std::max(maximum, v);
    auto draw = [&](const std::vector<double>& series, QColor color, bool fill) {
        if (series.empty()) return;
        const size_t start = series.size() > capacity ? series.size() - capacity : 0;
        const double step = chart.width() / (capacity - 1);
        QPainterPath line;
        const size_t count = series.size() - start;
        for (size_t i = 0; i < count; ++i) {
            const double x = chart.right() - (count - 1 - i) * step;
            const double y = chart.bottom() - 1 - std::clamp(series[start + i] / maximum, 0.0, 1.0) * (chart.height() - 3);
            if (i == 0) line.moveTo(x, y);
            else line.lineTo(x, y);
        }
        if (count == 1) line.lineTo(chart.right(), line.currentPosition().y());
        if (fill) {
            QPainterPath area = line;
            area.lineTo(chart.right(), chart.bottom());
            area.lineTo(line.elementAt(0).x, chart.bottom());
            area.closeSubpath();
            QLinearGradient g(chart.topLeft(), chart.bottomLeft());
            QColor a = color;
            a.setAlphaF(0.32f);
            QColor b = color;
            b.setAlphaF(0.04f);
            g.setColorAt(0, a);
            g.setColorAt(1, b);
            p.fillPath(area, g);
        }
        p.setPen(QPen(color, 1.4));
        p.setBrush(Qt::NoBrush);
        p.drawPath(line);
    };
    draw(values_, color_, true);
    if (secondary_) {
        QColor c = color_;
        c.setAlphaF(0.55f);
        draw(*secondary_, c, false);
    }
}

// --- Chips -----------------------------------------------------------------

FlowChips::FlowChips(QWidget* parent) : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setCursor(Qt::PointingHandCursor);
}

void FlowChips::setItems(std::vector<QString> items)
{
    items_ = std::move(items);
    updateGeometry();
    update();
}

int FlowChips::chipHeight() const { return QFontMetrics(HalvoraType::spec(HalvoraType::Style::caption).withTabularDigits(true).font()).height() + 6; }

int FlowChips::columnsFor(int width) const { return std::max(1, (width + spacing) / (minimumColumn + spacing)); }

int FlowChips::columns() const { return columnsFor(width()); }

int FlowChips::heightForWidth(int width) const
{
    if (items_.empty()) return 0;
    const int cols = columnsFor(width);
    const int rows = (static_cast<int>(items_.size()) + cols - 1) / cols;
    return rows * chipHeight() + (rows - 1) * spacing;
}

QSize FlowChips::sizeHint() const { return {2 * minimumColumn + spacing, heightForWidth(2 * minimumColumn + spacing)}; }

QRect FlowChips::chipRect(int index) const
{
    const int cols = columns();
    const int columnWidth = (width() - (cols - 1) * spacing) / cols;
    const int row = index / cols, col = index % cols;
    const QFont f = HalvoraType::spec(HalvoraType::Style::caption).withTabularDigits(true).font();
    const int textWidth = QFontMetrics(f).horizontalAdvance(items_[static_cast<size_t>(index)]) + 14;
    return {col * (columnWidth + spacing), row * (chipHeight() + spacing), std::min(textWidth, columnWidth), chipHeight()};
}

void FlowChips::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont f = HalvoraType::spec(HalvoraType::Style::caption).withTabularDigits(true).font();
    p.setFont(f);
    const QColor accent = InspectorStyle::accent(this);
    QColor fill = accent;
    fill.setAlphaF(0.14f);
    for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
        const QRectF r = chipRect(i);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        p.setPen(HalvoraThemeColor::textOnWash(accent, fill.alphaF(), this));
        p.drawText(r.adjusted(7, 0, -7, 0), Qt::AlignCenter,
                   QFontMetrics(f).elidedText(items_[static_cast<size_t>(i)], Qt::ElideMiddle, static_cast<int>(r.width()) - 14));
    }
}

void FlowChips::mouseReleaseEvent(QMouseEvent* event)
{
    for (int i = 0; i < static_cast<int>(items_.size()); ++i)
        if (chipRect(i).contains(event->position().toPoint())) {
            emit tapped(i);
            return;
        }
}

// --- Buttons ---------------------------------------------------------------

InspectorButton::InspectorButton(const QString& text, const QString& symbol, Look look, QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol), look_(look)
{
    setText(text);
    halvoraType(this, look == Look::link ? HalvoraType::Style::subheadline : HalvoraType::Style::callout);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    if (!text.isEmpty()) setAccessibleName(text);
}

void InspectorButton::setSymbol(const QString& symbol)
{
    symbol_ = symbol;
    updateGeometry();
    update();
}

void InspectorButton::setLabel(const QString& text, const QString& symbol)
{
    setText(text);
    symbol_ = symbol;
    updateGeometry();
    update();
}

void InspectorButton::setTextStyle(HalvoraType::Style style)
{
    halvoraType(this, style);
    updateGeometry();
}

QSize InspectorButton::sizeHint() const
{
    const QFontMetrics m(font());
    const int side = m.height();
    int w = text().isEmpty() ? 0 : m.horizontalAdvance(text());
    if (!symbol_.isEmpty()) w += side + (text().isEmpty() ? 0 : 4);
    if (look_ == Look::link) return {w + 2, m.height() + 2};
    const int pad = text().isEmpty() ? 6 : 10;
    return {w + 2 * pad, m.height() + 10};
}

void InspectorButton::focusInEvent(QFocusEvent* event)
{
    keyboardFocus_ = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(event);
}

void InspectorButton::enterEvent(QEnterEvent*)
{
    hovered_ = true;
    update();
}

void InspectorButton::leaveEvent(QEvent*)
{
    hovered_ = false;
    update();
}

void InspectorButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool enabled = isEnabled();
    QColor fg = look_ == Look::link ? InspectorStyle::accentText(this)
                : look_ == Look::destructive ? InspectorStyle::levelColor(this, StatusLevel::critical)
                                             : InspectorStyle::text(this);
    if (!enabled) fg = InspectorStyle::textTertiary(this);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (look_ == Look::bordered || look_ == Look::destructive) {
        QColor fill = InspectorStyle::faintFill(this);
        if (enabled && (hovered_ || isDown())) fill.setAlphaF(std::min(1.0f, fill.alphaF() * (isDown() ? 2.4f : 1.7f)));
        if (look_ == Look::destructive && enabled) {
            // On the inspector's own fill, the red title keeps its colour:
            // in dark the fill, tinted red, darkens within its hue until the
            // red reads; in light the red darkens within its own.
            const double reads = HalvoraContrast::text * HalvoraContrast::smallTextMargin;
            fill = HalvoraContrast::over(InspectorStyle::surface(this), fill);
            if (InspectorStyle::isDark(this)) fill = HalvoraContrast::fillUnder(fg, fill, 0.12, reads);
            fg = HalvoraContrast::readableOnEach(fg, {fill}, reads);
        }
        p.setPen(QPen(InspectorStyle::stroke(this), 1));
        p.setBrush(fill);
        p.drawRoundedRect(r, 6, 6);
    } else if (look_ == Look::borderless && enabled && (hovered_ || isDown())) {
        p.setPen(Qt::NoPen);
        p.setBrush(InspectorStyle::faintFill(this));
        p.drawRoundedRect(r, 5, 5);
    }
    if (hasFocus() && keyboardFocus_) {
        p.setPen(QPen(InspectorStyle::accent(this), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 5, 5);
    }
    const QFontMetrics m(font());
    const int side = m.height();
    int w = text().isEmpty() ? 0 : m.horizontalAdvance(text());
    if (!symbol_.isEmpty()) w += side + (text().isEmpty() ? 0 : 4);
    qreal x = look_ == Look::link ? 1 : (width() - w) / 2.0;
    if (!symbol_.isEmpty()) {
        InspectorSymbol::paint(p, symbol_, QRectF(x, (height() - side) / 2.0, side, side), fg);
        x += side + 4;
    }
    if (!text().isEmpty()) {
        QFont f = font();
        if (look_ == Look::link && hovered_) f.setUnderline(true);
        p.setFont(f);
        p.setPen(fg);
        p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
}

// --- Bars ------------------------------------------------------------------

ProportionBar::ProportionBar(int height, QWidget* parent) : QWidget(parent)
{
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    color_ = [](const QWidget* w) {
        QColor c = InspectorStyle::accent(w);
        c.setAlphaF(0.75f);
        return c;
    };
    back_ = InspectorStyle::faintFill;
}

void ProportionBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    p.setClipPath(clip);
    const double f = std::clamp(fraction_, 0.0, 1.0);
    if (split_) {
        const double first = std::max(0.0, (width() - 1) * f);
        p.fillRect(QRectF(0, 0, first, height()), color_(this));
        p.fillRect(QRectF(first + 1, 0, std::max(0.0, width() - first - 1), height()), back_(this));
        return;
    }
    p.fillRect(rect(), back_(this));
    QPainterPath bar;
    bar.addRoundedRect(QRectF(0, 0, width() * f, height()), height() / 2.0, height() / 2.0);
    p.fillPath(bar, color_(this));
}

QHBoxLayout* rowLayout(int spacing)
{
    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QVBoxLayout* columnLayout(int spacing)
{
    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

void clearInspectorLayout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) delete w;
        if (QLayout* inner = item->layout()) clearInspectorLayout(inner);
        delete item;
    }
}

void layOutInspectorPane(QWidget* box)
{
    for (QWidget* w = box; w; w = w->parentWidget()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) {
            QEvent request(QEvent::LayoutRequest);
            QCoreApplication::sendEvent(area, &request);
            return;
        }
        if (QLayout* layout = w->layout()) layout->activate();
    }
}

}  // namespace zentrol
