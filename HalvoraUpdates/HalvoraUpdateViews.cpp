#include "halvora/HalvoraUpdateViews.h"

#include <QAction>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/common/DateStyle.h"
#include "core/common/ZonedCalendar.h"
#include "halvora/HalvoraButton.h"
#include "halvora/HalvoraLabel.h"
#include "halvora/HalvoraSymbol.h"
#include "halvora/HalvoraThemeColor.h"
#include "halvora/HalvoraToggle.h"
#include "halvora/HalvoraType.h"
#include "halvora/HalvoraUpdater.h"
#include "halvora/SoftCapsuleButton.h"

namespace zentrol {

namespace {

using Token = HalvoraThemeColor::Token;

QString pendingText(const HalvoraUpdater& updater)
{
    // The version as the framework gave it, not trimmed.
    return QStringLiteral("Version ") + updater.pendingUpdateVersion().value_or(QString()) +
           QStringLiteral(" is available");
}

}  // namespace

// MARK: - Menu items

QAction* CheckForUpdatesMenuButton::make(HalvoraUpdater& updater, QObject* parent)
{
    auto* action = new QAction(QStringLiteral("Check for Updates…"), parent);
    const QPointer<HalvoraUpdater> weak(&updater);
    auto sync = [action, weak] { action->setEnabled(weak && weak->canCheckForUpdates()); };
    sync();
    QObject::connect(&updater, &HalvoraUpdater::changed, action, sync);
    QObject::connect(action, &QAction::triggered, action, [weak] {
        if (weak) weak->checkForUpdates();
    });
    return action;
}

QAction* CheckForUpdatesCommand::install(QMenu* applicationMenu, QAction* after, HalvoraUpdater& updater)
{
    QAction* action = CheckForUpdatesMenuButton::make(updater, applicationMenu);
    const QList<QAction*> actions = applicationMenu->actions();
    const qsizetype at = after ? actions.indexOf(after) : -1;
    if (at >= 0 && at + 1 < actions.size()) applicationMenu->insertAction(actions[at + 1], action);
    else applicationMenu->addAction(action);
    return action;
}

void UpdateAvailableMenuItems::install(QMenu* menu, QAction* before, HalvoraUpdater& updater)
{
    auto* item = new QAction(menu);
    auto* separator = new QAction(menu);
    separator->setSeparator(true);
    menu->insertAction(before, item);
    menu->insertAction(before, separator);
    const QPointer<HalvoraUpdater> weak(&updater);
    auto sync = [item, separator, weak] {
        const auto title = weak ? weak->pendingUpdateTitle() : std::nullopt;
        item->setVisible(title.has_value());
        separator->setVisible(title.has_value());
        if (title) item->setText(*title);
    };
    sync();
    QObject::connect(&updater, &HalvoraUpdater::changed, item, sync);
    QObject::connect(item, &QAction::triggered, item, [weak] {
        if (weak) weak->checkForUpdates();
    });
}

// MARK: - Popover row

UpdateAvailableRow::UpdateAvailableRow(HalvoraUpdater& updater, std::function<void()> onOpen, QWidget* parent)
    : QWidget(parent), updater_(&updater), onOpen_(std::move(onOpen))
{
    setFont(HalvoraLabel::systemFont(12));
    auto* row = new QHBoxLayout(this);
    // The symbol and the text are painted; the button sits on the trailing edge.
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    button_ = new SoftCapsuleButton(QStringLiteral("Update…"), SoftCapsuleButton::Prominence::accent,
                                    SoftCapsuleButton::Size::small);
    row->addWidget(button_);
    setMinimumHeight(button_->sizeHint().height());
    connect(button_, &QAbstractButton::clicked, this, [this] {
        if (onOpen_) onOpen_();
        if (updater_) updater_->checkForUpdates();
    });
    connect(&updater, &HalvoraUpdater::changed, this, &UpdateAvailableRow::sync);
    sync();
}

QString UpdateAvailableRow::text() const { return updater_ ? pendingText(*updater_) : QString(); }

void UpdateAvailableRow::sync()
{
    const bool pending = updater_ && updater_->pendingUpdateVersion().has_value();
    setVisible(pending);
    setAccessibleName(pending ? text() : QString());
    update();
}

void UpdateAvailableRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor tint = HalvoraThemeColor::resolve(Token::accent, this);
    const qreal side = HalvoraSymbol::side(13);
    HalvoraSymbol::paint(p, QStringLiteral("arrow.down.circle.fill"), QRectF(0, (height() - side) / 2, side, side), 13,
                         tint);
    // At least 8 points before the button.
    const qreal left = side + 8;
    const qreal right = button_->geometry().left() - 8;
    const QFontMetricsF metrics(font());
    p.setFont(font());
    p.setPen(HalvoraThemeColor::resolve(Token::text, this));
    p.drawText(QRectF(left, 0, std::max<qreal>(0, right - left), height()), Qt::AlignLeft | Qt::AlignVCenter,
               metrics.elidedText(text(), Qt::ElideMiddle, std::max<qreal>(0, right - left)));
}

// MARK: - Settings section

UpdatesSettingsView::UpdatesSettingsView(HalvoraUpdater& updater, QWidget* parent) : QWidget(parent), updater_(&updater)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* header = new HalvoraLabel(QStringLiteral("Updates"), HalvoraType::font(HalvoraType::Style::headline));
    header->setColor([header](const HalvoraEnvironment&) { return HalvoraThemeColor::resolve(Token::text, header); });
    column->addWidget(header);

    toggle_ = new HalvoraToggle(QStringLiteral("Automatically check for updates"));
    connect(toggle_, &QAbstractButton::toggled, this, [this](bool on) {
        if (updater_) updater_->setAutomaticallyChecksForUpdates(on);
    });
    column->addWidget(toggle_);

    auto* row = new QHBoxLayout;
    lastChecked_ = new HalvoraLabel(QString(), HalvoraType::font(HalvoraType::Style::body));
    lastChecked_->setColor(
        [l = lastChecked_](const HalvoraEnvironment&) { return HalvoraThemeColor::resolve(Token::textSecondary, l); });
    row->addWidget(lastChecked_, 1);
    checkNow_ = new HalvoraButton(QStringLiteral("Check Now"), HalvoraButton::Kind::quiet);
    connect(checkNow_, &QAbstractButton::clicked, this, [this] {
        if (updater_) updater_->checkForUpdates();
    });
    row->addWidget(checkNow_);
    column->addLayout(row);

    unavailable_ = new HalvoraLabel(QStringLiteral("Updates aren't available in this build."),
                                    HalvoraType::font(HalvoraType::Style::callout));
    unavailable_->setColor(
        [l = unavailable_](const HalvoraEnvironment&) { return HalvoraThemeColor::resolve(Token::textSecondary, l); });
    column->addWidget(unavailable_);

    connect(&updater, &HalvoraUpdater::changed, this, &UpdatesSettingsView::sync);
    sync();
}

QString UpdatesSettingsView::lastCheckedText() const
{
    const auto date = updater_ ? updater_->lastUpdateCheckDate() : std::nullopt;
    if (!date) return QStringLiteral("Last checked: never");
    // The abbreviated date and short time, in the order and words of the user's locale.
    const Date when = Date::fromTimeIntervalSince1970(static_cast<double>(date->toMSecsSinceEpoch()) / 1000.0);
    return QStringLiteral("Last checked: ") +
           QString::fromStdString(DateStyle::abbreviatedDateShortTime(when, QLocale().name().toStdString(),
                                                                      ZonedCalendar::currentTimeZoneID()));
}

void UpdatesSettingsView::sync()
{
    if (!updater_) return;
    const QSignalBlocker quiet(toggle_);
    toggle_->setChecked(updater_->automaticallyChecksForUpdates());
    toggle_->setEnabled(updater_->isRunning());
    lastChecked_->setText(lastCheckedText());
    checkNow_->setEnabled(updater_->canCheckForUpdates());
    const auto reason = updater_->disabledReason();
    unavailable_->setVisible(reason.has_value());
    unavailable_->setToolTip(reason.value_or(QString()));
}

// MARK: - Badge

namespace HalvoraUpdateBadge {

qreal dotDiameter(qreal height) { return std::clamp<qreal>(std::round(height * 0.36), 5, 6); }

void draw(QPainter& painter, const QRectF& rect)
{
    const qreal d = dotDiameter(rect.height());
    const QRectF dot(rect.right() - d, rect.top(), d, d);
    const QPainter::CompositionMode previous = painter.compositionMode();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.setBrush(Qt::black);
    painter.drawEllipse(dot.adjusted(-1.25, -1.25, 1.25, 1.25));
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawEllipse(dot);
    painter.restore();
    painter.setCompositionMode(previous);
}

QImage badged(const QImage& image)
{
    QImage out(image.size(), QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(image.devicePixelRatio());
    out.fill(Qt::transparent);
    QPainter p(&out);
    const QRectF rect(QPointF(0, 0), QSizeF(image.size()) / image.devicePixelRatio());
    p.drawImage(rect, image);
    draw(p, rect);
    p.end();
    for (const QString& key : image.textKeys()) out.setText(key, image.text(key));
    return out;
}

std::optional<QImage> symbol(const QString& name, const std::optional<QString>& accessibilityDescription,
                             qreal devicePixelRatio)
{
    if (!HalvoraSymbol::has(name)) return std::nullopt;
    // The menu bar's text size.
    const qreal pointSize = HalvoraType::spec(HalvoraType::Style::body).size;
    const qreal side = std::ceil(HalvoraSymbol::side(pointSize));
    QImage image(QSize(static_cast<int>(side * devicePixelRatio), static_cast<int>(side * devicePixelRatio)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    HalvoraSymbol::paint(p, name, QRectF(0, 0, side, side), pointSize, Qt::black);
    p.end();
    if (accessibilityDescription) image.setText(QStringLiteral("Description"), *accessibilityDescription);
    return badged(image);
}

}  // namespace HalvoraUpdateBadge

}  // namespace zentrol
