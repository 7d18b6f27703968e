#include "Zentrol/DevServices/DevWidgets.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace zentrol::dev {

void Card::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintCard(p, QRectF(rect()), this, radius_, fill_);
}

Text::Text(const QString& text, HalvoraType::Style style, Token token, QWidget* parent)
    : QWidget(parent), text_(text), font_(typeFont(style, style == HalvoraType::Style::numeral)), token_(token)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Text::setText(const QString& text)
{
    if (text == text_) return;
    text_ = text;
    updateGeometry();
    update();
}

void Text::setToken(Token token)
{
    token_ = token;
    color_ = nullptr;
    update();
}

void Text::setColor(std::function<QColor(const QWidget*)> color)
{
    color_ = std::move(color);
    update();
}

void Text::setFont(const QFont& font)
{
    font_ = font;
    updateGeometry();
    update();
}

void Text::setWrapWidth(int width)
{
    wrap_ = width;
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(width > 0);
    setSizePolicy(policy);
    updateGeometry();
}

QSize Text::sizeHint() const
{
    const QFontMetricsF m(font_);
    if (wrap_ > 0) {
        const QRectF r = m.boundingRect(QRectF(0, 0, wrap_, 10000), Qt::TextWordWrap | align_, text_);
        return QSize(static_cast<int>(std::ceil(std::min<qreal>(r.width(), wrap_))) + 1, static_cast<int>(std::ceil(r.height()))) +
               QSize(contentsMargins().left() + contentsMargins().right(), contentsMargins().top() + contentsMargins().bottom());
    }
    return QSize(static_cast<int>(std::ceil(m.horizontalAdvance(text_))) + 1, static_cast<int>(std::ceil(m.height()))) +
           QSize(contentsMargins().left() + contentsMargins().right(), contentsMargins().top() + contentsMargins().bottom());
}

QSize Text::minimumSizeHint() const
{
    const QFontMetricsF m(font_);
    return {wrap_ > 0 ? 40 : 20, static_cast<int>(std::ceil(m.height()))};
}

int Text::heightForWidth(int w) const
{
    const QFontMetricsF m(font_);
    const QRectF r = m.boundingRect(QRectF(0, 0, std::min(w, wrap_ > 0 ? wrap_ : w), 10000), Qt::TextWordWrap | align_, text_);
    return static_cast<int>(std::ceil(r.height()));
}

void Text::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(font_);
    p.setPen(color_ ? color_(this) : color(this, token_));
    if (wrap_ > 0) {
        p.drawText(QRectF(contentsRect()), static_cast<int>(align_) | Qt::TextWordWrap, text_);
        return;
    }
    p.drawText(QRectF(contentsRect()), static_cast<int>(align_), elide(font_, text_, contentsRect().width(), elide_));
}

Spinner::Spinner(QWidget* parent) : QWidget(parent) { setFixedSize(14, 14); }

void Spinner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
    QColor track = color(this, Token::textTertiary);
    track.setAlphaF(0.3);
    p.setPen(QPen(track, 1.6));
    p.drawEllipse(r);
    p.setPen(QPen(color(this, Token::textSecondary), 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(r, -angle_ * 16, 100 * 16);
}

void Spinner::timerEvent(QTimerEvent*)
{
    angle_ = (angle_ + 30) % 360;
    update();
}

void Spinner::showEvent(QShowEvent*)
{
    if (!timer_) timer_ = startTimer(80);
}

void Spinner::hideEvent(QHideEvent*)
{
    if (timer_) killTimer(timer_);
    timer_ = 0;
}

SymbolButton::SymbolButton(const QString& symbol, const QString& tip, QWidget* parent, qreal pointSize)
    : QAbstractButton(parent), symbol_(symbol), pointSize_(pointSize)
{
    setToolTip(tip);
    setAccessibleName(tip);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
}

void SymbolButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (underMouse() || isDown()) {
        QColor h = color(this, Token::text);
        h.setAlphaF(isDown() ? 0.14 : 0.08);
        p.setPen(Qt::NoPen);
        p.setBrush(h);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    }
    const QColor c = tint_ ? tint_(this) : color(this, Token::textSecondary);
    paintSymbol(p, symbol_, QRectF(rect()), pointSize_, c);
}

Text* heading(const QString& text, QWidget* parent)
{
    return new Text(text, HalvoraType::Style::headline, Token::text, parent);
}

}  // namespace zentrol::dev

namespace zentrol::dev {

CardGrid::CardGrid(QWidget* parent, int minColumn, int spacing)
    : QWidget(parent), minColumn_(minColumn), spacing_(spacing)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void CardGrid::setCards(const std::vector<QWidget*>& cards)
{
    cards_ = cards;
    for (auto* card : cards_) {
        card->setParent(this);
        card->show();
    }
    place(width());
    updateGeometry();
}

int CardGrid::heightForWidth(int w) const { return place(w, false); }

int CardGrid::place(int w, bool apply) const
{
    if (cards_.empty()) return 0;
    const int columns = std::max(1, (w + spacing_) / (minColumn_ + spacing_));
    const int colW = std::max(1, (w - spacing_ * (columns - 1)) / columns);
    int y = 0;
    for (size_t start = 0; start < cards_.size(); start += static_cast<size_t>(columns)) {
        int rowH = 0;
        for (int c = 0; c < columns && start + static_cast<size_t>(c) < cards_.size(); ++c) {
            QWidget* card = cards_[start + static_cast<size_t>(c)];
            const int h = card->hasHeightForWidth() ? card->heightForWidth(colW) : card->sizeHint().height();
            if (apply) const_cast<QWidget*>(card)->setGeometry(c * (colW + spacing_), y, colW, h);
            rowH = std::max(rowH, h);
        }
        y += rowH + spacing_;
    }
    return y - spacing_;
}

}  // namespace zentrol::dev
