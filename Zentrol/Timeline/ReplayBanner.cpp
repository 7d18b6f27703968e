#include "Zentrol/Timeline/ReplayBanner.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "Zentrol/Timeline/TimelineDrawing.h"
#include "Zentrol/Live/TimelineModel.h"
#include "halvora/HalvoraSymbol.h"
#include "halvora/HalvoraType.h"

namespace zentrol {

using T = HalvoraThemeColor::Token;
using namespace TimelineDrawing;

namespace {

// The banner's accent wash over the window's background.
qreal washOf(const QWidget* w) { return isDark(w) ? 0.14 : 0.10; }

// The accent of the banner's button, read as text on the banner's wash.
QColor linkColor(const QWidget* w) { return HalvoraThemeColor::textOnWash(color(T::accent, w), washOf(w), w); }

class SymbolView : public QWidget {
public:
    SymbolView(QString name, QWidget* parent) : QWidget(parent), name_(std::move(name)) { setFixedSize(18, 18); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        HalvoraSymbol::paint(p, name_, QRectF(rect()), 13, color(T::accent, this));
    }

private:
    QString name_;
};

// One line, cut at the tail to the width it is given.
class ElidingLabel : public QLabel {
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        p.setFont(font());
        p.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft,
                   fontMetrics().elidedText(text(), Qt::ElideRight, width()));
    }
};

QString replayBannerThermalWord(uint8_t thermal)
{
    switch (thermal) {
    case 1: return QStringLiteral("Fair");
    case 2: return QStringLiteral("Serious");
    case 3: return QStringLiteral("Critical");
    default: return QStringLiteral("Nominal");
    }
}

QString replayBannerPressureWord(uint8_t pressure)
{
    if (pressure == 2) return QStringLiteral("Warning");
    if (pressure == 4) return QStringLiteral("Critical");
    return QStringLiteral("Normal");
}

}  // namespace

ReplayBanner::ReplayBanner(TimelineModel& timeline, QWidget* parent) : QWidget(parent), timeline_(timeline)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 6, 14, 6);
    row->setSpacing(10);
    icon_ = new SymbolView(QStringLiteral("clock.arrow.circlepath"), this);
    title_ = new QLabel(this);
    detail_ = new ElidingLabel(this);
    back_ = new QPushButton(QStringLiteral("Back to Now"), this);
    back_->setFlat(true);
    back_->setCursor(Qt::PointingHandCursor);
    back_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The detail gives way first, then the date; the button never does.
    title_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    title_->setMinimumWidth(60);
    detail_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    detail_->setMinimumWidth(0);
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    row->addWidget(title_, 0, Qt::AlignVCenter);
    row->addWidget(detail_, 1, Qt::AlignVCenter);
    row->addSpacing(4);
    row->addWidget(back_, 0, Qt::AlignVCenter);
    connect(back_, &QPushButton::clicked, &timeline_, &TimelineModel::goLive);
    connect(&timeline_, &TimelineModel::replayDateChanged, this, &ReplayBanner::refresh);
    connect(&timeline_, &TimelineModel::replayMomentChanged, this, &ReplayBanner::refresh);
    refresh();
}

std::optional<QString> ReplayBanner::detailText(const std::optional<TimelineMoment>& moment)
{
    if (!moment) return std::nullopt;
    if (!moment->sample) return QStringLiteral("Nothing recorded here (asleep or Zentrol wasn’t running)");
    return QStringLiteral("Thermal %1 · memory pressure %2")
        .arg(replayBannerThermalWord(moment->sample->thermal).toLower(), replayBannerPressureWord(moment->sample->pressure).toLower());
}

QString ReplayBanner::titleText() const
{
    if (!timeline_.replayDate()) return {};
    const Date date = *timeline_.replayDate();
    return QStringLiteral("Replaying %1").arg(abbreviatedDate(date) + QStringLiteral(", ") + standardTime(date));
}

void ReplayBanner::refresh()
{
    setVisible(timeline_.isReplaying());
    QFont titleFont = HalvoraType::font(HalvoraType::Style::callout);
    titleFont.setWeight(QFont::DemiBold);
    titleFont.setFamily(HalvoraType::tabularFamily());
    title_->setFont(titleFont);
    detail_->setFont(HalvoraType::font(HalvoraType::Style::callout));
    QPalette palette = title_->palette();
    palette.setColor(QPalette::WindowText, color(T::text, this));
    title_->setPalette(palette);
    palette.setColor(QPalette::WindowText, color(T::textSecondary, this));
    detail_->setPalette(palette);
    QPalette buttonPalette = back_->palette();
    buttonPalette.setColor(QPalette::ButtonText, linkColor(this));
    back_->setPalette(buttonPalette);
    title_->setText(titleText());
    const auto detail = detailText(timeline_.replayMoment());
    detail_->setVisible(detail.has_value());
    const QString text = detail.value_or(QString());
    detail_->setToolTip(text);
    detail_->setText(text);
}

void ReplayBanner::paintEvent(QPaintEvent*)
{
    // The look can change under the banner; its labels follow it here.
    auto follow = [this](QWidget* label, const QColor& wanted) {
        if (label->palette().color(QPalette::WindowText) == wanted) return;
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, wanted);
        palette.setColor(QPalette::ButtonText, wanted);
        label->setPalette(palette);
    };
    follow(title_, color(T::text, this));
    follow(detail_, color(T::textSecondary, this));
    follow(back_, linkColor(this));
    QPainter p(this);
    p.fillRect(rect(), color(T::background, this));
    QColor tint = color(T::accent, this);
    tint.setAlphaF(static_cast<float>(washOf(this)));
    p.fillRect(rect(), tint);
    p.fillRect(QRectF(0, height() - 1, width(), 1), color(T::separator, this));
}

}  // namespace zentrol
