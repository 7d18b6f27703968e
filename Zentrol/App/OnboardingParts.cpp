#include "Zentrol/App/OnboardingParts.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

#include "Zentrol/Alerts/AlertNotifier.h"
#include "Zentrol/Common/Spinner.h"
#include "halvora/HalvoraAppIcon.h"
#include "halvora/HalvoraButton.h"
#include "halvora/HalvoraContrast.h"
#include "halvora/HalvoraEnvironment.h"
#include "halvora/HalvoraLabel.h"
#include "halvora/HalvoraOnboardingPresenter.h"
#include "halvora/HalvoraSymbol.h"
#include "halvora/HalvoraThemeColor.h"
#include "halvora/HalvoraType.h"

namespace zentrol {

namespace {

using Token = HalvoraThemeColor::Token;

// The kit's accent, as its buttons and pills draw it.
QColor accent(const QWidget* w) { return HalvoraEnvironment::of(w).accent.dark; }

// A symbol's or a dot's colour on what is behind it: the same hue, lighter
// or darker only as far as a small graphic needs to read (3:1).
QColor readableMark(const QColor& ink, const QColor& behind)
{
    return HalvoraContrast::readable(ink, behind, HalvoraContrast::graphic * HalvoraContrast::thinMargin);
}

QColor windowFill(const QWidget* w) { return HalvoraThemeColor::resolve(Token::background, w); }

// What a status row's card lays over the window.
QColor rowFill(const QWidget* w)
{
    QColor fill = HalvoraThemeColor::resolve(Token::textSecondary, w);
    fill.setAlphaF(fill.alphaF() * 0.08);
    return fill;
}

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

bool OnboardingState::answerNotifications(int asked, NotificationPermission permission)
{
    if (asked != notificationsAsked_) return false;
    setNotifications(permission);
    return true;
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
    // On the window, or on the card of the status row it is in.
    QColor behind = windowFill(this);
    for (const QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (dynamic_cast<const StatusRow*>(w)) {
            behind = HalvoraContrast::over(behind, rowFill(w));
            break;
        }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    HalvoraSymbol::paint(p, name_, QRectF(rect()), pointSize_, readableMark(color(this), behind));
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
    // Off, its edge shows the switch on the window (3:1).
    p.setPen(on_ ? QPen(Qt::NoPen) : QPen(HalvoraContrast::controlEdge(this), 1));
    p.setBrush(on_ ? accent(this) : off);
    p.drawRoundedRect(on_ ? track : track.adjusted(0.5, 0.5, -0.5, -0.5), track.height() / 2, track.height() / 2);
    p.setPen(Qt::NoPen);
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
    spinner_ = new Spinner(Spinner::Look{.side = 14, .lineWidth = 1.6});
    spinner_->hide();
    badgeLabel_ = label({}, HalvoraType::Style::callout, HalvoraLabel::Tone::secondary);
    badge->addWidget(badgeSymbol_);
    badge->addWidget(spinner_);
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
    // Checking turns a small indicator in place of the symbol.
    badgeSymbol_->setVisible(status != Status::checking);
    spinner_->setVisible(status == Status::checking);
    badgeLabel_->setText(label);
    setAccessibleDescription(QStringLiteral("Status: ") + label);
    badgeLabel_->updateGeometry();
    update();
}

void StatusRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(rowFill(this));
    p.drawRoundedRect(QRectF(rect()), 8, 8);
}

// MARK: - Notifications

NotificationAccess NotificationAccess::of(AlertNotifier& notifier)
{
    const QPointer<AlertNotifier> weak(&notifier);
    NotificationAccess access;
    access.current = [weak](std::function<void(Permission)> answer) {
        if (!weak) return;
        weak->readAuthorization([answer = std::move(answer)](AlertNotifier::Authorization a) {
            switch (a) {
            case AlertNotifier::Authorization::authorized: answer(Permission::allowed); return;
            case AlertNotifier::Authorization::denied: answer(Permission::denied); return;
            case AlertNotifier::Authorization::notDetermined: answer(Permission::notDetermined); return;
            }
        });
    };
    access.request = [weak](std::function<void()> done) {
        if (!weak) return;
        weak->requestAuthorization([done = std::move(done)](bool) { done(); });
    };
    access.openSettings = [] { (void)AlertNotifier::openNotificationSettings(); };
    return access;
}

namespace {

// "Allow…" and "Open Settings…"; the row shows the one its permission needs.
QWidget* notificationButtons()
{
    auto* buttons = new QWidget;
    auto* line = new QHBoxLayout(buttons);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    auto* allow = new HalvoraButton(QStringLiteral("Allow…"), HalvoraButton::Kind::quiet);
    allow->setObjectName(QStringLiteral("allow"));
    allow->setToolTip(QStringLiteral("Ask macOS for permission to show notifications"));
    auto* open = new HalvoraButton(QStringLiteral("Open Settings…"), HalvoraButton::Kind::quiet);
    open->setObjectName(QStringLiteral("openSettings"));
    open->setToolTip(QStringLiteral("Notifications are off. Turn them on in System Settings ▸ Notifications."));
    line->addWidget(allow);
    line->addWidget(open);
    return buttons;
}

}  // namespace

NotificationsRow::NotificationsRow(OnboardingState* state, const QString& detail, NotificationAccess access,
                                   std::function<void()> onAllowed, QWidget* parent)
    : StatusRow("bell.badge", QStringLiteral("Notifications"), detail, notificationButtons(), parent),
      state_(state), access_(std::move(access)), onAllowed_(std::move(onAllowed)),
      allow_(findChild<HalvoraButton*>(QStringLiteral("allow"))),
      openSettings_(findChild<HalvoraButton*>(QStringLiteral("openSettings")))
{
    connect(allow_, &QAbstractButton::clicked, this, &NotificationsRow::requestPermission);
    connect(openSettings_, &QAbstractButton::clicked, this, [this] {
        if (access_.openSettings) access_.openSettings();
    });
    if (state_) connect(state_, &OnboardingState::notificationsChanged, this, &NotificationsRow::sync);
    sync();
}

void NotificationsRow::sync()
{
    using Permission = OnboardingState::NotificationPermission;
    const Permission permission = state_ ? state_->notifications() : Permission::unknown;
    switch (permission) {
    case Permission::unknown: setStatus(Status::checking, QStringLiteral("Checking…")); break;
    case Permission::notDetermined: setStatus(Status::missing, QStringLiteral("Not set")); break;
    case Permission::allowed: setStatus(Status::ok, QStringLiteral("Allowed")); break;
    case Permission::denied: setStatus(Status::warning, QStringLiteral("Off")); break;
    }
    allow_->setVisible(permission == Permission::unknown || permission == Permission::notDetermined);
    openSettings_->setVisible(permission == Permission::denied);
}

void NotificationsRow::requestPermission()
{
    using Permission = OnboardingState::NotificationPermission;
    if (!state_) return;
    const QPointer<NotificationsRow> self(this);
    // Read the permission again, then tell the page when asking allowed it.
    auto reread = [self] {
        if (!self || !self->access_.current || !self->state_) return;
        const int asked = self->state_->askNotifications();
        self->access_.current([self, asked](Permission permission) {
            if (!self || !self->state_) return;
            self->state_->answerNotifications(asked, permission);
            // What the user allowed takes effect even when a later check is what the row shows.
            if (permission == Permission::allowed && self->onAllowed_) self->onAllowed_();
        });
    };
    if (state_->notifications() == Permission::denied) {
        if (access_.openSettings) access_.openSettings();
        return;
    }
    if (access_.request) access_.request(reread);
    else reread();
}

// MARK: - Scaffold

namespace {

// One dot per page, the current one in the accent colour.
class PageDots : public QWidget {
public:
    PageDots(int count) : count_(count)
    {
        setFixedSize(count * 7 + std::max(0, count - 1) * 6, 7);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setPage(int page)
    {
        page_ = page;
        setAccessibleName(QStringLiteral("Page %1 of %2").arg(page + 1).arg(count_));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // Every dot reads on the window (3:1); the current one in the accent.
        const QColor behind = windowFill(this);
        const QColor other = HalvoraContrast::atLeast(HalvoraThemeColor::resolve(Token::textSecondary, this), 0.35,
                                                      {behind}, HalvoraContrast::graphic * HalvoraContrast::thinMargin);
        for (int i = 0; i < count_; ++i) {
            p.setBrush(i == page_ ? readableMark(accent(this), behind) : other);
            p.drawEllipse(QRectF(i * 13, 0, 7, 7));
        }
    }

private:
    int count_;
    int page_ = 0;
};

}  // namespace

OnboardingScaffold::OnboardingScaffold(OnboardingState* state, int pageCount, std::function<void()> onFinish,
                                       std::function<QWidget*(int)> content, QWidget* parent)
    : QWidget(parent), state_(state), pageCount_(std::max(1, pageCount)), onFinish_(std::move(onFinish)),
      content_(std::move(content))
{
    setFocusPolicy(Qt::StrongFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    area_ = new QWidget;
    auto* areaLayout = new QVBoxLayout(area_);
    areaLayout->setContentsMargins(40, 28, 40, 0);
    column->addWidget(area_, 1);
    auto* divider = new QWidget;
    divider->setObjectName(QStringLiteral("onboardingDivider"));
    divider->setFixedHeight(1);
    column->addWidget(divider);

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(20, 14, 20, 14);
    footer->setSpacing(12);
    auto* dots = new PageDots(pageCount_);
    dots_ = dots;
    footer->addWidget(dots, 0, Qt::AlignVCenter);
    footer->addStretch(1);
    back_ = new HalvoraButton(QStringLiteral("Back"), HalvoraButton::Kind::quiet);
    continue_ = new HalvoraButton(QStringLiteral("Continue"), HalvoraButton::Kind::prominent);
    getStarted_ = new HalvoraButton(QStringLiteral("Get Started"), HalvoraButton::Kind::prominent);
    connect(back_, &QAbstractButton::clicked, this, [this] { perform(Action::back); });
    connect(continue_, &QAbstractButton::clicked, this, [this] { perform(Action::next); });
    connect(getStarted_, &QAbstractButton::clicked, this, [this] { perform(Action::finish); });
    footer->addWidget(back_);
    footer->addWidget(continue_);
    footer->addWidget(getStarted_);
    column->addLayout(footer);

    if (state_) connect(state_, &OnboardingState::pageChanged, this, &OnboardingScaffold::showPage);
    // Back from System Settings (or anywhere): the permission may have changed.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s == Qt::ApplicationActive && isVisible()) refreshPermission();
    });
    showPage();
}

void OnboardingScaffold::setNotificationAccess(NotificationAccess access) { access_ = std::move(access); }

QAbstractButton* OnboardingScaffold::backButton() const { return back_; }

QAbstractButton* OnboardingScaffold::forwardButton() const
{
    return continue_->isVisibleTo(const_cast<OnboardingScaffold*>(this)) ? static_cast<QAbstractButton*>(continue_)
                                                                          : getStarted_;
}

void OnboardingScaffold::showPage()
{
    const int last = pageCount_ - 1;
    const int page = std::clamp(state_ ? state_->page() : 0, 0, last);
    if (page != shownPage_ || !page_) {
        delete page_.data();
        page_ = content_ ? content_(page) : new QWidget;
        area_->layout()->addWidget(page_);
        shownPage_ = page;
    }
    static_cast<PageDots*>(dots_)->setPage(page);
    back_->setVisible(page >= 1);
    continue_->setVisible(page < last);
    getStarted_->setVisible(page >= last);
    // The kit's key monitor: arrows page, Escape dismisses; it learns the page anew each time.
    halvoraOnboardingKeys(this, page, pageCount_, true, true, [this](HalvoraOnboardingPager::Action action) {
        switch (action) {
        case HalvoraOnboardingPager::Action::back: perform(Action::back); return;
        case HalvoraOnboardingPager::Action::next: perform(Action::next); return;
        case HalvoraOnboardingPager::Action::finish: perform(Action::finish); return;
        case HalvoraOnboardingPager::Action::dismiss: perform(Action::dismiss); return;
        case HalvoraOnboardingPager::Action::none: return;
        }
    });
}

void OnboardingScaffold::perform(Action action)
{
    const int last = pageCount_ >= 2 ? pageCount_ - 1 : 0;
    const int page = std::clamp(state_ ? state_->page() : 0, 0, last);
    switch (action) {
    case Action::back:
        if (page > 0 && state_) state_->setPage(page - 1);
        return;
    case Action::next:
        if (page < last && state_) state_->setPage(page + 1);
        return;
    case Action::finish:
    case Action::dismiss:
        if (onFinish_) onFinish_();
        return;
    }
}

void OnboardingScaffold::refreshPermission()
{
    if (!access_.current) return;
    if (!state_) return;
    const QPointer<OnboardingState> state(state_);
    const int asked = state_->askNotifications();
    access_.current([state, asked](OnboardingState::NotificationPermission permission) {
        if (state) state->answerNotifications(asked, permission);
    });
}

void OnboardingScaffold::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous()) refreshPermission();
}

void OnboardingScaffold::keyPressEvent(QKeyEvent* event)
{
    // Return reaches the default button: Continue, or Get Started on the last page.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !(event->modifiers() & ~Qt::KeypadModifier)) {
        forwardButton()->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void OnboardingScaffold::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), HalvoraThemeColor::resolve(Token::background, this));
    if (auto* divider = findChild<QWidget*>(QStringLiteral("onboardingDivider")))
        p.fillRect(divider->geometry(), HalvoraThemeColor::resolve(Token::separator, this));
}

}  // namespace zentrol
