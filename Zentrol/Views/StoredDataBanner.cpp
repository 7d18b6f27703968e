#include "Zentrol/Views/StoredDataBanner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "Zentrol/Views/HUDTheme.h"
#include "Zentrol/Views/ViewSymbol.h"
#include "halvora/HalvoraType.h"

namespace zentrol {

namespace {

constexpr int symbolSide = 18;
constexpr int padding = 12;

// The sentences, in the theme's text colour at every paint.
class BannerText : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        const QColor text = HUDTheme::of(this).text();
        if (palette().color(QPalette::WindowText) != text) {
            QPalette themed = palette();
            themed.setColor(QPalette::WindowText, text);
            setPalette(themed);
        }
        QLabel::paintEvent(event);
    }
};

}  // namespace

StoredDataBanner::StoredDataBanner(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("storedDataBanner"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(padding + symbolSide + 10, padding, padding, padding);
    row->setSpacing(12);
    text_ = new BannerText(this);
    text_->setWordWrap(true);
    text_->setTextFormat(Qt::PlainText);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text_->setFont(HalvoraType::font(HalvoraType::Style::subheadline));
    row->addWidget(text_, 1, Qt::AlignVCenter);
    dismiss_ = new QPushButton(QStringLiteral("Dismiss"), this);
    dismiss_->setVisible(false);
    connect(dismiss_, &QPushButton::clicked, this, [this] {
        if (onDismiss_) onDismiss_();
    });
    row->addWidget(dismiss_, 0, Qt::AlignVCenter);
    setVisible(false);
}

void StoredDataBanner::setSentences(const QStringList& sentences)
{
    sentences_ = sentences;
    text_->setText(sentences.join(QLatin1Char('\n')));
    setAccessibleName(text_->text());
    setVisible(!sentences.isEmpty());
}

void StoredDataBanner::setDismiss(std::function<void()> dismiss)
{
    onDismiss_ = std::move(dismiss);
    dismiss_->setVisible(static_cast<bool>(onDismiss_));
}

void StoredDataBanner::paintEvent(QPaintEvent*)
{
    const HUDTheme theme = HUDTheme::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QColor warning = theme.levelColor(StatusLevel::elevated);
    QColor wash = warning;
    wash.setAlphaF(0.14f);
    QColor edge = warning;
    edge.setAlphaF(0.45f);
    const qreal line = theme.hairline() * 2;
    const QRectF box = QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2);
    p.setPen(QPen(edge, line));
    p.setBrush(wash);
    p.drawRoundedRect(box, 10, 10);
    ViewSymbol::paint(p, QStringLiteral("exclamationmark.triangle.fill"),
                      QRectF(padding, padding, symbolSide, symbolSide), 13, warning);
}

}  // namespace zentrol
