#include "Zentrol/Network/NetworkStyle.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTextLayout>
#include <QUrl>

#include "Zentrol/Views/HUDTheme.h"
#include "halvora/HalvoraEnvironment.h"
#include "halvora/HalvoraLabel.h"
#include "halvora/HalvoraScrollBars.h"
#include "halvora/HalvoraThemeColor.h"

namespace zentrol {

using Token = HalvoraThemeColor::Token;

int NetworkStyle::lineHeight(const QWidget* w)
{
    return HUDTheme::of(w).density == HUDDensity::compact ? compactLineHeight : regularLineHeight;
}

bool NetworkStyle::isDark(const QWidget* w) { return HalvoraEnvironment::of(w).isDark(); }
bool NetworkStyle::increasedContrast(const QWidget* w) { return HalvoraEnvironment::of(w).increasedContrast; }
QColor NetworkStyle::background(const QWidget* w) { return HalvoraThemeColor::resolve(Token::background, w); }
QColor NetworkStyle::surface(const QWidget* w) { return HalvoraThemeColor::resolve(Token::surface, w); }
QColor NetworkStyle::stroke(const QWidget* w)
{
    QColor c = HalvoraThemeColor::resolve(Token::separator, w);
    if (increasedContrast(w)) c.setAlphaF(std::min<float>(1.0f, c.alphaF() * 2));
    return c;
}
QColor NetworkStyle::text(const QWidget* w) { return HalvoraThemeColor::resolve(Token::text, w); }
QColor NetworkStyle::textSecondary(const QWidget* w) { return HalvoraThemeColor::resolve(Token::textSecondary, w); }
QColor NetworkStyle::textTertiary(const QWidget* w) { return HalvoraThemeColor::resolve(Token::textTertiary, w); }
QColor NetworkStyle::accent(const QWidget* w) { return HalvoraThemeColor::resolve(Token::accent, w); }
QColor NetworkStyle::accentText(const QWidget* w) { return HalvoraThemeColor::accentText(w); }
QColor NetworkStyle::warning(const QWidget* w) { return isDark(w) ? QColor(255, 179, 64) : QColor(201, 110, 0); }
QColor NetworkStyle::red() { return QColor(255, 59, 48); }

QFont NetworkStyle::font(HalvoraType::Style style) { return HalvoraType::font(style); }

QFont NetworkStyle::font(qreal size, HalvoraFontWeight weight)
{
    HalvoraTypeSpec spec;
    spec.size = size;
    spec.weight = weight;
    spec.lineHeight = size + 4;
    return spec.font();
}

QFont NetworkStyle::tabular(HalvoraType::Style style, HalvoraFontWeight weight)
{
    return HalvoraType::spec(style).withWeight(weight).withTabularDigits(true).font();
}

void NetworkStyle::paintCard(QPainter& p, const QRectF& rect, const QWidget* w)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const qreal width = increasedContrast(w) ? 1 : 0.5;
    const QRectF inner = rect.adjusted(width / 2, width / 2, -width / 2, -width / 2);
    p.setPen(QPen(stroke(w), width));
    p.setBrush(surface(w));
    p.drawRoundedRect(inner, cardRadius, cardRadius);
    p.restore();
}

void NetworkStyle::paintChevron(QPainter& p, const QRectF& rect, bool open, const QColor& color)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const QPointF c = rect.center();
    const qreal s = 3;
    QPainterPath path;
    if (open) {
        path.moveTo(c.x() - s, c.y() - s / 2);
        path.lineTo(c.x(), c.y() + s / 2);
        path.lineTo(c.x() + s, c.y() - s / 2);
    } else {
        path.moveTo(c.x() - s / 2, c.y() - s);
        path.lineTo(c.x() + s / 2, c.y());
        path.lineTo(c.x() - s / 2, c.y() + s);
    }
    p.drawPath(path);
    p.restore();
}

void NetworkStyle::paintSortArrow(QPainter& p, const QRectF& rect, bool ascending, const QColor& color)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QPointF c = rect.center();
    const qreal s = 2.6;
    QPainterPath path;
    const qreal dir = ascending ? -1 : 1;
    path.moveTo(c.x() - s, c.y() - dir * s / 2);
    path.lineTo(c.x(), c.y() + dir * s / 2);
    path.lineTo(c.x() + s, c.y() - dir * s / 2);
    p.drawPath(path);
    p.restore();
}

void NetworkStyle::paintMagnifier(QPainter& p, const QRectF& rect, const QColor& color)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap));
    const qreal d = std::min(rect.width(), rect.height());
    const QRectF ring(rect.left() + d * 0.12, rect.top() + d * 0.12, d * 0.55, d * 0.55);
    p.drawEllipse(ring);
    p.drawLine(QPointF(ring.right() - d * 0.06, ring.bottom() - d * 0.06), QPointF(rect.left() + d * 0.9, rect.top() + d * 0.9));
    p.restore();
}

void NetworkStyle::drawText(QPainter& p, const QRectF& rect, const QString& text, Qt::Alignment alignment,
                            Qt::TextElideMode elide)
{
    const QFontMetricsF metrics(p.font());
    const QString shown = metrics.elidedText(text, elide, rect.width());
    p.drawText(rect, static_cast<int>(alignment | Qt::AlignVCenter) | Qt::TextSingleLine, shown);
}

QStringList NetworkStyle::wrapped(const QString& text, const QFont& font, qreal width, int maxLines)
{
    QStringList lines;
    if (text.isEmpty() || maxLines <= 0) return lines;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(std::max<qreal>(1, width));
        if (lines.size() == maxLines - 1) {
            // The last line allowed takes the rest, shortened to fit.
            lines << QFontMetricsF(font).elidedText(text.mid(line.textStart()), Qt::ElideRight, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

void NetworkStyle::copyToClipboard(const std::string& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(QString::fromStdString(text));
}

QScrollArea* NetworkStyle::scrollArea(QWidget* parent, QWidget* content)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    halvoraScrollBars(scroll);
    if (content) {
        scroll->setWidget(content);
        content->setAutoFillBackground(false);  // setWidget turns it on
    }
    return scroll;
}

std::tuple<QStackedWidget*, QScrollArea*, HalvoraLabel*> NetworkStyle::listStack(QWidget* parent, QWidget* list)
{
    auto* stack = new QStackedWidget(parent);
    auto* scroll = scrollArea(stack, list);
    stack->addWidget(scroll);
    auto* message = new HalvoraLabel(QString(), font(HalvoraType::Style::callout), HalvoraLabel::Tone::secondary, stack);
    message->setAlignment(Qt::AlignCenter);
    stack->addWidget(message);
    return {stack, scroll, message};
}

bool isBrowserURL(const std::optional<std::string>& url)
{
    if (!url) return false;
    // The scheme as written: "HTTP://…" is not opened.
    if (url->rfind("http://", 0) != 0 && url->rfind("https://", 0) != 0) return false;
    const QUrl parsed(QString::fromStdString(*url), QUrl::StrictMode);
    return parsed.isValid() && !parsed.host().isEmpty();
}

bool openInBrowser(const std::optional<std::string>& url)
{
    if (!isBrowserURL(url)) return false;
    return QDesktopServices::openUrl(QUrl(QString::fromStdString(*url), QUrl::StrictMode));
}

}  // namespace zentrol

#include <QEvent>
#include <QHBoxLayout>

namespace zentrol {

NetworkSearchCard::NetworkSearchCard(const QString& prompt, QWidget* parent) : QWidget(parent)
{
    layout_ = new QHBoxLayout(this);
    layout_->setContentsMargins(10 + 18 + 10, 10, 10, 10);
    layout_->setSpacing(10);
    field_ = new QLineEdit(this);
    field_->setPlaceholderText(prompt);
    field_->setFrame(false);
    field_->setFont(NetworkStyle::font(HalvoraType::Style::body));
    field_->setClearButtonEnabled(true);
    layout_->addWidget(field_, 1);
    followEnvironment();
}

void NetworkSearchCard::setTrailing(QWidget* widget) { layout_->addWidget(widget); }

void NetworkSearchCard::followEnvironment()
{
    QPalette palette = field_->palette();
    const QColor text = NetworkStyle::text(this), prompt = NetworkStyle::textTertiary(this);
    if (palette.color(QPalette::Text) == text && palette.color(QPalette::PlaceholderText) == prompt &&
        palette.color(QPalette::Base) == QColor(Qt::transparent))
        return;
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::PlaceholderText, prompt);
    field_->setPalette(palette);
    field_->setAutoFillBackground(false);
}

void NetworkSearchCard::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) followEnvironment();
    QWidget::changeEvent(event);
}

void NetworkSearchCard::paintEvent(QPaintEvent*)
{
    followEnvironment();
    QPainter p(this);
    NetworkStyle::paintCard(p, QRectF(rect()), this);
    NetworkStyle::paintMagnifier(p, QRectF(10, (height() - 16) / 2.0, 16, 16), NetworkStyle::accent(this));
}

}  // namespace zentrol
