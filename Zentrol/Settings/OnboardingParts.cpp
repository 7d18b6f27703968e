#include "Zentrol/Settings/OnboardingParts.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

#include "halvora/HalvoraButton.h"
#include "halvora/HalvoraEnvironment.h"
#include "halvora/HalvoraLabel.h"
#include "halvora/HalvoraSymbol.h"
#include "halvora/HalvoraThemeColor.h"
#include "halvora/HalvoraType.h"

namespace zentrol {

namespace {

using Token = HalvoraThemeColor::Token;

// The kit's accent, as its buttons and pills draw it.
QColor accent(const QWidget* w) { return HalvoraEnvironment::of(w).accent.dark; }

HalvoraLabel* label(const QString& text, HalvoraType::Style style, HalvoraLabel::Tone tone = HalvoraLabel::Tone::primary,
                    int wrap = 0)
{
    auto* l = new HalvoraLabel(text, HalvoraType::font(style), tone);
    if (wrap > 0) l->setWrapWidth(wrap);
    return l;
}

// The app's mark: a rounded tile in the accent colour with a pulse line.
class AppIcon : public QWidget {
public:
    AppIcon() { setFixedSize(72, 72); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF tile = QRectF(rect()).adjusted(2, 2, -2, -2);
        QLinearGradient fill(tile.topLeft(), tile.bottomRight());
        const QColor base = accent(this);
        fill.setColorAt(0, base.lighter(125));
        fill.setColorAt(1, base.darker(120));
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(tile, 16, 16);
        QPainterPath pulse;
        const qreal y = tile.center().y();
        pulse.moveTo(tile.left() + 12, y);
        pulse.lineTo(tile.left() + 26, y);
        pulse.lineTo(tile.left() + 32, y - 14);
        pulse.lineTo(tile.left() + 40, y + 14);
        pulse.lineTo(tile.left() + 46, y);
        pulse.lineTo(tile.right() - 12, y);
        p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(pulse);
    }
};

class PageDots : public QWidget {
public:
    PageDots(OnboardingState* state, int count) : state_(state), count_(count)
    {
        setFixedSize(count * 7 + std::max(0, count - 1) * 6, 7);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        QColor other = HalvoraThemeColor::resolve(Token::textSecondary, this);
        other.setAlphaF(other.alphaF() * 0.35);
        for (int i = 0; i < count_; ++i) {
            p.setBrush(state_ && state_->page() == i ? accent(this) : other);
            p.drawEllipse(QRectF(i * 13, 0, 7, 7));
        }
    }

private:
    QPointer<OnboardingState> state_;
    int count_;
};

}  // namespace

void OnboardingState::setPage(int page)
{
    if (page == page_) return;
    page_ = page;
    emit pageChanged();
}

void OnboardingState::setNotifications(NotificationPermission permission)
{
    if (permission == notifications_) return;
    notifications_ = permission;
    emit notificationsChanged();
}

OnboardingSymbol::OnboardingSymbol(const QString& name, qreal pointSize, int column, QWidget* parent)
    : QWidget(parent), name_(name), pointSize_(pointSize)
{
    setFixedSize(column, static_cast<int>(std::ceil(HalvoraSymbol::side(pointSize))));
    color = [](const QWidget* w) { return accent(w); };
}

void OnboardingSymbol::setName(const QString& name)
{
    name_ = name;
    update();
}

void OnboardingSymbol::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    HalvoraSymbol::paint(p, name_, QRectF(rect()), pointSize_, color(this));
}

OnboardingSwitch::OnboardingSwitch(const QString& accessibleName, const QString& help, QWidget* parent) : QWidget(parent)
{
    setAccessibleName(accessibleName);
    setToolTip(help);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
}

void OnboardingSwitch::setOn(bool on)
{
    if (on == on_) return;
    on_ = on;
    update();
}

void OnboardingSwitch::mouseReleaseEvent(QMouseEvent* event)
{
    if (!rect().contains(event->position().toPoint())) return;
    setOn(!on_);
    emit toggled(on_);
}

void OnboardingSwitch::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space) {
        setOn(!on_);
        emit toggled(on_);
        return;
    }
    QWidget::keyPressEvent(event);
}

void OnboardingSwitch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    QColor off = HalvoraThemeColor::resolve(Token::textSecondary, this);
    off.setAlphaF(off.alphaF() * 0.3);
    p.setPen(Qt::NoPen);
    p.setBrush(on_ ? accent(this) : off);
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    const qreal knob = track.height() - 4;
    const qreal x = on_ ? track.right() - 2 - knob : track.left() + 2;
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    if (hasFocus()) {
        QColor ring = accent(this);
        ring.setAlphaF(0.5);
        p.setPen(QPen(ring, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), height() / 2.0, height() / 2.0);
    }
}

QWidget* onboardingHeader(const QString& title, const QString& subtitle, bool showsAppIcon)
{
    auto* header = new QWidget;
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    if (showsAppIcon) column->addWidget(new AppIcon, 0, Qt::AlignHCenter);
    auto* titleLabel = label(title, HalvoraType::Style::title);
    titleLabel->setAlignment(Qt::AlignCenter);
    column->addWidget(titleLabel, 0, Qt::AlignHCenter);
    auto* subtitleLabel = label(subtitle, HalvoraType::Style::body, HalvoraLabel::Tone::secondary, 520);
    subtitleLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    column->addWidget(subtitleLabel, 0, Qt::AlignHCenter);
    return header;
}

QWidget* onboardingHighlight(const QString& symbol, const QString& title, const QString& detail)
{
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(14);
    line->addWidget(new OnboardingSymbol(symbol, 22, 32), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(label(title, HalvoraType::Style::headline));
    texts->addWidget(label(detail, HalvoraType::Style::body, HalvoraLabel::Tone::secondary, 400));
    line->addLayout(texts, 1);
    return row;
}

StatusRow::StatusRow(const QString& symbol, const QString& title, const QString& detail, QWidget* accessory, QWidget* parent)
    : QWidget(parent)
{
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(12, 8, 12, 8);
    line->setSpacing(12);
    line->addWidget(new OnboardingSymbol(symbol, 20, 28));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(label(title, HalvoraType::Style::headline));
    detail_ = label(detail, HalvoraType::Style::callout, HalvoraLabel::Tone::secondary, 330);
    texts->addWidget(detail_);
    line->addLayout(texts, 1);
    line->addSpacing(8);
    auto* badge = new QHBoxLayout;
    badge->setSpacing(4);
    badgeSymbol_ = new OnboardingSymbol("circle.dashed", 12, 16);
    badgeLabel_ = label({}, HalvoraType::Style::callout, HalvoraLabel::Tone::secondary);
    badge->addWidget(badgeSymbol_);
    badge->addWidget(badgeLabel_);
    line->addLayout(badge);
    if (accessory) line->addWidget(accessory);
    setStatus(Status::missing, {});
}

void StatusRow::setDetail(const QString& detail)
{
    detail_->setText(detail);
    detail_->updateGeometry();
}

QString StatusRow::detail() const { return detail_->text(); }
QString StatusRow::statusLabel() const { return badgeLabel_->text(); }

void StatusRow::setStatus(Status status, const QString& label)
{
    status_ = status;
    switch (status) {
    case Status::ok:
        badgeSymbol_->setName("checkmark.circle.fill");
        badgeSymbol_->color = [](const QWidget*) { return QColor(0x34, 0xC7, 0x59); };
        break;
    case Status::warning:
        badgeSymbol_->setName("exclamationmark.triangle.fill");
        badgeSymbol_->color = [](const QWidget*) { return QColor(0xFF, 0x95, 0x00); };
        break;
    case Status::missing:
    case Status::checking:
        badgeSymbol_->setName("circle.dashed");
        badgeSymbol_->color = [](const QWidget* w) { return HalvoraThemeColor::resolve(Token::textSecondary, w); };
        break;
    }
    badgeLabel_->setText(label);
    badgeLabel_->updateGeometry();
    update();
}

void StatusRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = HalvoraThemeColor::resolve(Token::textSecondary, this);
    fill.setAlphaF(fill.alphaF() * 0.08);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()), 8, 8);
}

OnboardingScaffold::OnboardingScaffold(OnboardingState* state, int pageCount, std::function<void()> onFinish,
                                       std::function<QWidget*(int)> content, QWidget* parent)
    : QWidget(parent), state_(state), pageCount_(std::max(1, pageCount)), onFinish_(std::move(onFinish)),
      content_(std::move(content))
{
    setFocusPolicy(Qt::StrongFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    pageHost_ = new QWidget;
    auto* pageLayout = new QVBoxLayout(pageHost_);
    pageLayout->setContentsMargins(40, 28, 40, 0);
    column->addWidget(pageHost_, 1);
    auto* divider = new QWidget;
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(false);
    column->addWidget(divider);
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(20, 14, 20, 14);
    footer->setSpacing(12);
    dots_ = new PageDots(state, pageCount_);
    footer->addWidget(dots_, 0, Qt::AlignVCenter);
    footer->addStretch(1);
    back_ = new HalvoraButton(QStringLiteral("Back"), HalvoraButton::Kind::quiet);
    next_ = new HalvoraButton(QStringLiteral("Continue"), HalvoraButton::Kind::prominent);
    start_ = new HalvoraButton(QStringLiteral("Get Started"), HalvoraButton::Kind::prominent);
    footer->addWidget(back_);
    footer->addWidget(next_);
    footer->addWidget(start_);
    column->addLayout(footer);
    connect(back_, &QAbstractButton::clicked, this, [this] { perform(Action::back); });
    connect(next_, &QAbstractButton::clicked, this, [this] { perform(Action::next); });
    connect(start_, &QAbstractButton::clicked, this, [this] { perform(Action::finish); });
    if (state_) connect(state_, &OnboardingState::pageChanged, this, &OnboardingScaffold::showPage);
    showPage();
}

void OnboardingScaffold::perform(Action action)
{
    if (!state_) return;
    const int last = pageCount_ >= 2 ? pageCount_ - 1 : 0;
    const int p = std::clamp(state_->page(), 0, last);
    switch (action) {
    case Action::back:
        if (p > 0) state_->setPage(p - 1);
        return;
    case Action::next:
        if (p < last) state_->setPage(p + 1);
        return;
    case Action::finish:
    case Action::dismiss:
        if (onFinish_) onFinish_();
        return;
    }
}

void OnboardingScaffold::showPage()
{
    const int page = state_ ? std::clamp(state_->page(), 0, pageCount_ - 1) : 0;
    if (current_) {
        // Out of the layout and out of sight now; deleted once its events are done.
        pageHost_->layout()->removeWidget(current_);
        current_->hide();
        current_->deleteLater();
    }
    current_ = content_ ? content_(page) : new QWidget;
    static_cast<QVBoxLayout*>(pageHost_->layout())->addWidget(current_, 1, Qt::AlignTop);
    back_->setVisible(page >= 1);
    next_->setVisible(page < pageCount_ - 1);
    start_->setVisible(page == pageCount_ - 1);
    dots_->update();
}

void OnboardingScaffold::keyPressEvent(QKeyEvent* event)
{
    const int page = state_ ? state_->page() : 0;
    switch (event->key()) {
    case Qt::Key_Left: perform(Action::back); return;
    case Qt::Key_Right: perform(Action::next); return;
    case Qt::Key_Escape: perform(Action::dismiss); return;
    case Qt::Key_Return:
    case Qt::Key_Enter: perform(page < pageCount_ - 1 ? Action::next : Action::finish); return;
    default: QWidget::keyPressEvent(event);
    }
}

void OnboardingScaffold::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), HalvoraThemeColor::resolve(Token::background, this));
    QColor separator = HalvoraThemeColor::resolve(Token::separator, this);
    const int footerTop = pageHost_->geometry().bottom() + 1;
    p.fillRect(QRect(0, footerTop, width(), 1), separator);
}

}  // namespace zentrol
