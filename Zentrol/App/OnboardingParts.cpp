#include "Zentrol/App/OnboardingParts.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

#include "halvora/HalvoraAppIcon.h"
#include "halvora/HalvoraEnvironment.h"
#include "halvora/HalvoraLabel.h"
#include "halvora/HalvoraOnboardingShell.h"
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

// The application's icon, as the kit draws it everywhere.
class AppIcon : public QWidget {
public:
    AppIcon() { setFixedSize(72, 72); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.drawPixmap(0, 0, HalvoraAppIcon::pixmap(width(), devicePixelRatioF()));
    }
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
    : QWidget(parent), state_(state), pageCount_(std::max(1, pageCount)), onFinish_(std::move(onFinish))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The kit's pager frame: page dots, Back, Continue and "Get Started",
    // the arrow keys, Escape and Return. The page lives in the shared state.
    const QPointer<OnboardingState> bound(state);
    shell_ = new HalvoraOnboardingShell(
        HalvoraPageBinding{[bound]() -> int64_t { return bound ? bound->page() : 0; },
                           [bound](int64_t page) {
                               if (bound) bound->setPage(static_cast<int>(page));
                           }},
        pageCount_, QStringLiteral("Get Started"), true, [this] { finish(); }, [this] { finish(); },
        [content = std::move(content)](int64_t page) -> QWidget* {
            return content ? content(static_cast<int>(page)) : new QWidget;
        });
    column->addWidget(shell_);
    setFocusProxy(shell_);
    // A page set from outside (or by the shell itself) is shown; the shell
    // ignores a page it already shows.
    if (state_) connect(state_, &OnboardingState::pageChanged, shell_, &HalvoraOnboardingShell::reload);
}

void OnboardingScaffold::finish()
{
    if (onFinish_) onFinish_();
}

void OnboardingScaffold::perform(Action action)
{
    if (!state_) return;
    switch (action) {
    case Action::back: shell_->perform(HalvoraOnboardingPager::Action::back); return;
    case Action::next: shell_->perform(HalvoraOnboardingPager::Action::next); return;
    case Action::finish: shell_->perform(HalvoraOnboardingPager::Action::finish); return;
    case Action::dismiss: shell_->perform(HalvoraOnboardingPager::Action::dismiss); return;
    }
}

}  // namespace zentrol
