#include "halvora/HalvoraOnboardingShell.h"

#include <QAbstractButton>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

#include "halvora/HalvoraEnvironment.h"
#include "halvora/HalvoraLabel.h"
#include "halvora/HalvoraSymbol.h"
#include "halvora/HalvoraThemeColor.h"
#include "halvora/HalvoraType.h"

namespace zentrol {

namespace {

using Token = HalvoraThemeColor::Token;
using Key = HalvoraOnboardingPager::Key;

// The row of page dots; read as one element, "Page 2 of 3".
class PageDots : public QWidget {
public:
    static constexpr qreal diameter = 7;
    static constexpr qreal gap = 7;

    void set(int64_t page, int64_t count)
    {
        page_ = page;
        count_ = count;
        setFixedSize(static_cast<int>(count * diameter + (count - 1) * gap), static_cast<int>(diameter));
        setAccessibleName(QStringLiteral("Page %1 of %2").arg(page + 1).arg(count));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const HalvoraOnboardingTheme theme = HalvoraOnboardingTheme::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        for (int64_t i = 0; i < count_; ++i) {
            p.setBrush(i == page_ ? theme.currentDotFor(this) : theme.otherDotFor(this));
            p.drawEllipse(QRectF(static_cast<qreal>(i) * (diameter + gap), 0, diameter, diameter));
        }
    }

private:
    int64_t page_ = 0;
    int64_t count_ = 1;
};

// Paints the page that is leaving while it fades out.
class Fading : public QWidget {
public:
    explicit Fading(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }
    QPixmap image;
    qreal opacity = 1;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setOpacity(std::clamp<qreal>(opacity, 0, 1));
        p.drawPixmap(0, 0, image);
    }
};

QColor brushColor(const QBrush& brush) { return brush.color(); }

}  // namespace

// MARK: - Parts

OnboardingIcon::OnboardingIcon(const QString& systemImage, qreal pointSize, qreal side, QWidget* parent)
    : QWidget(parent), symbol_(systemImage), pointSize_(pointSize)
{
    setFixedSize(static_cast<int>(side), static_cast<int>(side));
    setAccessibleName(QString());
}

void OnboardingIcon::paintEvent(QPaintEvent*)
{
    const HalvoraOnboardingTheme theme = HalvoraOnboardingTheme::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (theme.iconTile) {
        QPainterPath tile;
        tile.addRoundedRect(QRectF(rect()), theme.iconTileRadius, theme.iconTileRadius);
        p.fillPath(tile, *theme.iconTile);
    }
    HalvoraSymbol::paint(p, symbol_, rect(), pointSize_, brushColor(theme.iconFor(this)));
}

OnboardingSeparator::OnboardingSeparator(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QString());
}

void OnboardingSeparator::paintEvent(QPaintEvent*)
{
    const HalvoraOnboardingTheme theme = HalvoraOnboardingTheme::of(this);
    QPainter p(this);
    if (theme.separator) {
        if (height() != static_cast<int>(std::ceil(theme.hairline))) setFixedHeight(static_cast<int>(std::ceil(theme.hairline)));
        p.fillRect(QRectF(0, 0, width(), theme.hairline), *theme.separator);
    } else {
        p.fillRect(QRectF(0, 0, width(), 1), HalvoraThemeColor::resolve(Token::separator, this));
    }
}

QString PermissionRow::stateTitle(HalvoraOnboardingPermissionState state)
{
    switch (state) {
    case HalvoraOnboardingPermissionState::granted: return QStringLiteral("Granted");
    case HalvoraOnboardingPermissionState::notYet: return QStringLiteral("Not yet");
    case HalvoraOnboardingPermissionState::askedOnFirstUse: return QStringLiteral("Asked on first use");
    }
    return {};
}

QString PermissionRow::stateSymbol(HalvoraOnboardingPermissionState state)
{
    switch (state) {
    case HalvoraOnboardingPermissionState::granted: return QStringLiteral("checkmark.circle.fill");
    case HalvoraOnboardingPermissionState::notYet: return QStringLiteral("circle.dashed");
    case HalvoraOnboardingPermissionState::askedOnFirstUse: return QStringLiteral("clock");
    }
    return {};
}

namespace {

// The state's symbol and title in the state's colour.
class StateLabel : public QWidget {
public:
    explicit StateLabel(HalvoraOnboardingPermissionState state) : state_(state)
    {
        setFont(HalvoraType::font(HalvoraType::Style::callout));
        const QFontMetricsF metrics(font());
        setFixedSize(static_cast<int>(std::ceil(16 + 5 + metrics.horizontalAdvance(PermissionRow::stateTitle(state)))) + 1,
                     static_cast<int>(std::ceil(std::max<qreal>(16, metrics.height()))));
        setAccessibleName(PermissionRow::stateTitle(state));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const HalvoraOnboardingTheme theme = HalvoraOnboardingTheme::of(this);
        QColor color;
        switch (state_) {
        case HalvoraOnboardingPermissionState::granted: color = theme.successFor(this).color(); break;
        case HalvoraOnboardingPermissionState::notYet: color = theme.warningFor(this).color(); break;
        case HalvoraOnboardingPermissionState::askedOnFirstUse: color = theme.secondaryTextFor(this).color(); break;
        }
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        HalvoraSymbol::paint(p, PermissionRow::stateSymbol(state_), QRectF(0, 0, 16, height()), 12, color);
        p.setFont(font());
        p.setPen(color);
        p.drawText(QRectF(21, 0, width() - 21, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   PermissionRow::stateTitle(state_));
    }

private:
    HalvoraOnboardingPermissionState state_;
};

HalvoraLabel* secondaryLabel(const QString& text, const QFont& font)
{
    auto* label = new HalvoraLabel(text, font);
    label->setColor([label](const HalvoraEnvironment&) {
        return HalvoraOnboardingTheme::of(label).secondaryTextFor(label).color();
    });
    return label;
}

}  // namespace

PermissionRow::PermissionRow(HalvoraOnboardingPermission permission, HalvoraOnboardingModel& model, QWidget* parent)
    : QWidget(parent), permission_(std::move(permission)), model_(&model)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    row->addWidget(new OnboardingIcon(permission_.systemImage, HalvoraType::spec(HalvoraType::Style::title2).size, 32));

    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    auto* title = new HalvoraLabel(permission_.title, HalvoraLabel::systemFont(13, QFont::DemiBold));
    title->setColor([title](const HalvoraEnvironment&) { return HalvoraThemeColor::resolve(Token::text, title); });
    text->addWidget(title);
    auto* detail = secondaryLabel(permission_.detail, HalvoraLabel::systemFont(12));
    detail->setWrapWidth(320);
    text->addWidget(detail);
    row->addLayout(text, 1);
    row->addSpacing(8);
    row->addWidget(new StateLabel(permission_.state));

    if (permission_.needsAction()) {
        button_ = HalvoraOnboardingTheme::of(this).makeButton(*permission_.actionTitle, true);
        button_->setToolTip(*permission_.actionTitle + QStringLiteral(" for ") + permission_.title);
        connect(button_, &QAbstractButton::clicked, this, [this] {
            if (model_ && permission_.action) permission_.action(*model_);
        });
        row->addWidget(button_);
    }
    setAccessibleName(permission_.title + QStringLiteral(", ") + stateTitle(permission_.state));
}

// MARK: - Shell

HalvoraOnboardingShell::HalvoraOnboardingShell(HalvoraPageBinding page, int64_t pageCount, QString finishTitle,
                                               bool continueIsPrimary, std::function<void()> finish,
                                               std::function<void()> dismiss, PageBuilder content, QWidget* parent)
    : QWidget(parent),
      binding_(std::move(page)),
      pageCount_(std::max<int64_t>(pageCount, 1)),
      finishTitle_(std::move(finishTitle)),
      continueIsPrimary_(continueIsPrimary),
      finish_(std::move(finish)),
      dismiss_(std::move(dismiss)),
      content_(std::move(content))
{
    setFocusPolicy(Qt::StrongFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    area_ = new QWidget;
    area_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* areaLayout = new QVBoxLayout(area_);
    areaLayout->setContentsMargins(40, 28, 40, 0);
    areaLayout->setSpacing(0);
    column->addWidget(area_, 1);
    outgoing_ = new Fading(area_);
    outgoing_->hide();

    column->addWidget(new OnboardingSeparator);

    auto* footer = new QWidget;
    footer_ = new QHBoxLayout(footer);
    footer_->setContentsMargins(20, 14, 20, 14);
    footer_->setSpacing(10);
    auto* dots = new PageDots;
    dots_ = dots;
    footer_->addWidget(dots_, 0, Qt::AlignVCenter);
    footer_->addStretch(1);
    column->addWidget(footer);

    connect(&transition_, &SoftAnimatedValue::valueChanged, this, &HalvoraOnboardingShell::stepTransition);
    connect(&transition_, &SoftAnimatedValue::finished, this, &HalvoraOnboardingShell::endTransition);
    showPage(false);
}

HalvoraOnboardingPager HalvoraOnboardingShell::pager() const
{
    HalvoraOnboardingPager p(pageCount_, binding_.get ? binding_.get() : 0);
    p.direction = direction_;
    return p;
}

void HalvoraOnboardingShell::perform(Action action)
{
    const HalvoraOnboardingPager p = pager();
    switch (action) {
    case Action::next:
        if (p.isLast()) return;
        direction_ = HalvoraOnboardingPager::Direction::forward;
        if (binding_.set) binding_.set(p.page + 1);
        showPage(true);
        return;
    case Action::back:
        if (p.isFirst()) return;
        direction_ = HalvoraOnboardingPager::Direction::backward;
        if (binding_.set) binding_.set(p.page - 1);
        showPage(true);
        return;
    case Action::finish:
        if (finish_) finish_();
        return;
    case Action::dismiss:
        if (dismiss_) dismiss_();
        else if (finish_) finish_();
        return;
    case Action::none: return;
    }
}

void HalvoraOnboardingShell::reload() { showPage(true); }

void HalvoraOnboardingShell::setContinueIsPrimary(bool primary)
{
    if (primary == continueIsPrimary_) return;
    continueIsPrimary_ = primary;
    rebuildFooter();
}

void HalvoraOnboardingShell::showPage(bool animated)
{
    const int64_t index = pager().page;
    if (index != shownPage_ || !page_) {
        const bool reduceMotion = HalvoraEnvironment::of(this).reduceMotion;
        animated = animated && page_ && isVisible();
        if (animated) {
            outgoingImage_ = page_->grab();
            static_cast<Fading*>(outgoing_)->image = outgoingImage_;
            outgoing_->setGeometry(page_->geometry());
        }
        delete page_;
        page_ = content_ ? content_(index) : new QWidget;
        if (!page_) page_ = new QWidget;
        page_->setParent(area_);
        page_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        area_->layout()->addWidget(page_);
        page_->show();
        shownPage_ = index;
        if (animated) {
            offset_ = HalvoraOnboardingMotion::insertionOffset(direction_, reduceMotion);
            outgoing_->show();
            outgoing_->raise();
            page_->setGraphicsEffect(new QGraphicsOpacityEffect);
            transition_.setValue(0);
            stepTransition(0);
            transition_.animateTo(1, SoftGlass::animation(HalvoraOnboardingMotion::curve(reduceMotion)));
        } else {
            transition_.setValue(1);
            endTransition();
        }
    }
    rebuildFooter();
}

void HalvoraOnboardingShell::stepTransition(double progress)
{
    if (!page_) return;
    const qreal shown = std::clamp<qreal>(progress, 0, 1);
    if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(page_->graphicsEffect())) effect->setOpacity(shown);
    // The incoming page slides from its offset to the slot the layout gives it.
    const QRect slot = area_->layout()->contentsRect();
    page_->move(slot.left() + static_cast<int>(std::round(offset_ * (1 - progress))), slot.top());
    static_cast<Fading*>(outgoing_)->opacity = 1 - shown;
    outgoing_->update();
}

void HalvoraOnboardingShell::endTransition()
{
    if (page_) page_->setGraphicsEffect(nullptr);
    outgoing_->hide();
    outgoingImage_ = {};
    area_->layout()->invalidate();
    area_->layout()->activate();
}

void HalvoraOnboardingShell::rebuildFooter()
{
    const HalvoraOnboardingPager p = pager();
    static_cast<PageDots*>(dots_)->set(p.page, p.pageCount);
    delete back_;
    delete forward_;
    const HalvoraOnboardingTheme theme = HalvoraOnboardingTheme::of(this);
    if (!p.isFirst()) {
        back_ = theme.makeButton(QStringLiteral("Back"), false);
        connect(back_, &QAbstractButton::clicked, this, [this] { perform(Action::back); });
        footer_->addWidget(back_);
    }
    if (p.isLast()) {
        forward_ = theme.makeButton(finishTitle_, true);
        connect(forward_, &QAbstractButton::clicked, this, [this] {
            if (finish_) finish_();
        });
    } else {
        forward_ = theme.makeButton(QStringLiteral("Continue"), continueIsPrimary_);
        connect(forward_, &QAbstractButton::clicked, this, [this] { perform(Action::next); });
    }
    footer_->addWidget(forward_);
}

void HalvoraOnboardingShell::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), HalvoraOnboardingTheme::of(this).backgroundFor(this));
}

void HalvoraOnboardingShell::keyPressEvent(QKeyEvent* event)
{
    // Keys arrive here only when nothing inside took them: a focused slider
    // or text field keeps its arrows and Return.
    const Qt::KeyboardModifiers held = event->modifiers() & ~Qt::KeypadModifier;
    if (held == Qt::NoModifier) {
        std::optional<Key> key;
        switch (event->key()) {
        case Qt::Key_Left: key = Key::leftArrow; break;
        case Qt::Key_Right: key = Key::rightArrow; break;
        case Qt::Key_Escape: key = Key::escape; break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // The forward button is the default button.
            if (forward_ && forward_->isEnabled()) {
                forward_->click();
                event->accept();
                return;
            }
            break;
        default: break;
        }
        if (key) {
            const Action action = pager().action(*key);
            if (action != Action::none) {
                perform(action);
                event->accept();
                return;
            }
        }
    }
    QWidget::keyPressEvent(event);
}

void HalvoraOnboardingShell::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!focusWidget()) setFocus(Qt::OtherFocusReason);
}

}  // namespace zentrol
