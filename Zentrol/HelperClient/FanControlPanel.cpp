#include "Zentrol/HelperClient/FanControlPanel.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "Zentrol/Common/QtText.h"
#include "Zentrol/HelperClient/FanController.h"
#include "Zentrol/HelperClient/FanCurveEditor.h"
#include "Zentrol/HelperClient/HelperManager.h"
#include "core/system/FanCurvePreset.h"
#include "core/system/FanLimits.h"
#include "core/system/SensorFormat.h"
#include "halvora/HalvoraEnvironment.h"
#include "halvora/HalvoraLabel.h"
#include "halvora/HalvoraSymbol.h"
#include "halvora/HalvoraType.h"
#include "halvora/SoftSegmented.h"

namespace zentrol {

namespace {


QColor criticalColor(bool dark) { return dark ? QColor(0xFF453A) : QColor(0xD70015); }
QColor elevatedColor(bool dark) { return dark ? QColor(0xFFB340) : QColor(0xB25000); }

// "Experimental", in a thin capsule.
class ExperimentalChip : public QWidget {
public:
    ExperimentalChip()
    {
        setFont(HalvoraType::font(HalvoraType::Style::caption));
        setAccessibleName(QStringLiteral("Experimental feature"));
        const QFontMetrics m(font());
        setFixedSize(m.horizontalAdvance(QStringLiteral("Experimental")) + 14, m.height() + 4);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const HalvoraEnvironment env = HalvoraEnvironment::of(this);
        const QColor color = elevatedColor(env.isDark());
        QColor border = color;
        border.setAlphaF(env.increasedContrast ? 1.0 : 0.6);
        p.setPen(QPen(border, 1));
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        p.setPen(color);
        p.setFont(font());
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("Experimental"));
    }
};

// A status line: a symbol and a text in one colour.
class StatusLine : public QWidget {
public:
    StatusLine() { setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed); }
    void set(const QString& symbol, const QString& text, bool critical)
    {
        symbol_ = symbol;
        text_ = text;
        critical_ = critical;
        HalvoraTypeSpec spec;
        spec.size = 11;
        spec.weight = HalvoraFontWeight::medium;
        spec.lineHeight = 14;
        setFont(critical ? spec.font() : HalvoraType::font(HalvoraType::Style::subheadline));
        setFixedHeight(text.isEmpty() ? 0 : 20);
        setVisible(!text.isEmpty());
        update();
    }
    const QString& text() const { return text_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool dark = HalvoraEnvironment::of(this).isDark();
        const QColor color = critical_ ? criticalColor(dark)
                                       : HalvoraLabel::toneColor(HalvoraLabel::Tone::secondary, HalvoraEnvironment::of(this));
        qreal x = 0;
        if (!symbol_.isEmpty()) {
            HalvoraSymbol::paint(p, symbol_, QRectF(0, height() / 2.0 - 7, 14, 14), 11, color);
            x = 18;
        }
        p.setPen(color);
        p.setFont(font());
        p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, text_);
    }

private:
    QString symbol_, text_;
    bool critical_ = false;
};

QWidget* row(std::initializer_list<QWidget*> items, int spacing, int height)
{
    auto* line = new QWidget;
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* item : items) {
        if (item) layout->addWidget(item, 0, Qt::AlignVCenter);
        else layout->addStretch(1);
    }
    line->setMinimumHeight(height);
    return line;
}

HalvoraLabel* callout(const QString& text, HalvoraLabel::Tone tone = HalvoraLabel::Tone::primary,
                      bool numbers = false)
{
    QFont font = HalvoraType::font(HalvoraType::Style::callout);
    if (numbers) {
        font.setFamily(HalvoraType::tabularFamily());
        font.setWeight(QFont::Medium);
    }
    return new HalvoraLabel(text, font, tone);
}

}  // namespace

// --- Slider --------------------------------------------------------------------

FanSpeedSlider::FanSpeedSlider(double minimum, double maximum, QWidget* parent)
    : QWidget(parent), minimum_(minimum), maximum_(maximum), value_(minimum)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(20);
    setFocusPolicy(Qt::StrongFocus);
}

void FanSpeedSlider::setValue(double rpm)
{
    value_ = std::clamp(rpm, minimum_, maximum_);
    update();
}

double FanSpeedSlider::draftAt(double rpm) const
{
    const double rounded = std::round(rpm / 100) * 100;
    if (!std::isfinite(rounded)) return minimum_;
    return std::clamp(rounded, minimum_, maximum_);
}

double FanSpeedSlider::valueAt(qreal x) const
{
    const qreal track = std::max(width() - 16.0, 1.0);
    return minimum_ + (maximum_ - minimum_) * std::clamp((x - 8) / track, 0.0, 1.0);
}

void FanSpeedSlider::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const HalvoraEnvironment env = HalvoraEnvironment::of(this);
    const bool dark = env.isDark();
    const qreal y = height() / 2.0, left = 8, right = width() - 8.0;
    const qreal fraction = (value_ - minimum_) / (maximum_ - minimum_);
    const qreal knob = left + (right - left) * fraction;
    p.setPen(Qt::NoPen);
    p.setBrush(dark ? QColor(255, 255, 255, 40) : QColor(0, 0, 0, 28));
    p.drawRoundedRect(QRectF(left, y - 2, right - left, 4), 2, 2);
    p.setBrush(env.tintColor());
    p.drawRoundedRect(QRectF(left, y - 2, knob - left, 4), 2, 2);
    p.setBrush(dark ? QColor(0xDDDDDD) : QColor(Qt::white));
    p.setPen(QPen(dark ? QColor(0, 0, 0, 90) : QColor(0, 0, 0, 50), 0.8));
    p.drawEllipse(QPointF(knob, y), 7, 7);
}

void FanSpeedSlider::mousePressEvent(QMouseEvent* event)
{
    dragging_ = true;
    value_ = draftAt(valueAt(event->position().x()));
    emit moved(value_);
    update();
}

void FanSpeedSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragging_) return;
    value_ = draftAt(valueAt(event->position().x()));
    emit moved(value_);
    update();
}

void FanSpeedSlider::mouseReleaseEvent(QMouseEvent*)
{
    if (!dragging_) return;
    dragging_ = false;
    emit released(value_);
}

// --- Panel ----------------------------------------------------------------------

FanControlPanel::FanControlPanel(FanController& controller, HelperManager& helper, QWidget* parent)
    : QWidget(parent), controller_(controller), helper_(helper)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 8, 0, 0);
    content_ = new QWidget;
    outer->addWidget(content_);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    QStringList kinds;
    for (FanModeKind k : EnumCases<FanModeKind>::all) kinds << qtText(rawValue(k));
    modePicker_ = new SoftSegmented(qtText(rawValue(controller_.mode().kind())), kinds, [](const QString& raw) {
        for (FanModeKind k : EnumCases<FanModeKind>::all)
            if (qtText(rawValue(k)) == raw) return qtText(title(k));
        return raw;
    });
    modePicker_->setAccessibleName(QStringLiteral("Fan Mode"));
    connect(modePicker_, &SoftSegmented::selectionWritten, this, [this](const QString& raw) {
        for (FanModeKind k : EnumCases<FanModeKind>::all)
            if (qtText(rawValue(k)) == raw) controller_.select(k, usable_);
        sync();
    });
    auto* title = new HalvoraLabel(QStringLiteral("Fan Control"), HalvoraType::font(HalvoraType::Style::headline));
    column->addWidget(row({title, new ExperimentalChip, nullptr, modePicker_}, 8, 24));
    auto* controls = new QWidget;
    controls_ = new QVBoxLayout(controls);
    controls_->setContentsMargins(0, 0, 0, 0);
    controls_->setSpacing(4);
    column->addWidget(controls);
    status_ = new StatusLine;
    column->addWidget(status_);

    connect(&controller_, &FanController::changed, this, &FanControlPanel::sync);
    connect(&helper_, &HelperManager::changed, this, &FanControlPanel::sync);
    sync();
}

void FanControlPanel::setFans(const std::vector<FanReading>& fans)
{
    fans_ = fans;
    usable_.clear();
    for (const FanReading& fan : fans)
        if (FanLimits::from(fan)) usable_.push_back(fan);
    shownKind_ = -1;
    sync();
}

double FanControlPanel::shownRPM(const FanReading& fan) const
{
    const auto limits = FanLimits::from(fan);
    if (!limits) return fan.rpm;
    if (auto d = drafts_.find(fan.index); d != drafts_.end()) return d->second;
    if (auto m = controller_.manualRPM().find(fan.index); m != controller_.manualRPM().end()) return m->second;
    if (std::isfinite(fan.rpm)) return limits->clamp(fan.rpm);
    return limits->minRPM;
}

QString FanControlPanel::statusText() const
{
    return static_cast<const StatusLine*>(status_)->text();
}

void FanControlPanel::rebuild()
{
    while (QLayoutItem* item = controls_->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    editor_ = nullptr;
    switch (controller_.mode().kind()) {
    case FanModeKind::automatic: break;
    case FanModeKind::manual:
        drafts_.clear();
        for (const FanReading& fan : usable_) {
            const FanLimits limits = *FanLimits::from(fan);
            auto* name = callout(qtText(fan.name()));
            name->setFixedWidth(52);
            auto* slider = new FanSpeedSlider(limits.minRPM, limits.maxRPM);
            slider->setAccessibleName(qtText(fan.name()) + QStringLiteral(" speed"));
            auto* value = callout({}, HalvoraLabel::Tone::primary, true);
            value->setFixedWidth(78);
            value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            const auto show = [this, fan, slider, value] {
                const double rpm = shownRPM(fan);
                slider->setValue(rpm);
                value->setText(qtText(SensorFormat::rpmText(rpm)));
            };
            connect(slider, &FanSpeedSlider::moved, this, [this, fan, show](double draft) {
                drafts_[fan.index] = draft;
                show();
            });
            connect(slider, &FanSpeedSlider::released, this, [this, fan](double) {
                if (auto d = drafts_.find(fan.index); d != drafts_.end()) {
                    const double draft = d->second;
                    drafts_.erase(d);
                    controller_.setManualRPM(draft, fan.index);
                }
            });
            connect(&controller_, &FanController::changed, slider, show);
            show();
            auto* line = row({name, slider, value}, 12, 28);
            line->setToolTip(qtText(SensorFormat::rpmText(limits.minRPM)) + QStringLiteral(" to ") +
                             qtText(SensorFormat::rpmText(limits.maxRPM)));
            controls_->addWidget(line);
        }
        break;
    case FanModeKind::max: {
        QStringList durations;
        for (FanMaxDuration d : allFanMaxDurations) durations << QString::number(minutes(d));
        auto* picker = new SoftSegmented(QString::number(minutes(controller_.maxDuration())), durations,
                                         [](const QString& raw) { return raw + QStringLiteral(" min"); });
        picker->setAccessibleName(QStringLiteral("Duration"));
        connect(picker, &SoftSegmented::selectionWritten, this, [this](const QString& raw) {
            if (auto d = fanMaxDurationFromRaw(raw.toLongLong())) controller_.setMaxDuration(*d);
        });
        auto* until = callout({}, HalvoraLabel::Tone::secondary, true);
        const auto show = [this, picker, until] {
            picker->setSelection(QString::number(minutes(controller_.maxDuration())));
            if (const auto* max = std::get_if<FanMode::Max>(&controller_.mode().value)) {
                const QDateTime end =
                    QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(max->until.timeIntervalSince1970() * 1000));
                until->setText(QStringLiteral("Until ") + QLocale().toString(end.time(), QLocale::ShortFormat));
            }
        };
        connect(&controller_, &FanController::changed, picker, show);
        show();
        controls_->addWidget(row({picker, nullptr, until}, 12, 28));
        break;
    }
    case FanModeKind::curve: {
        auto presets = std::make_shared<QPointer<SoftSegmented>>(new SoftSegmented({}, {}, {}));
        auto* following = callout({}, HalvoraLabel::Tone::secondary, true);
        auto* editor = new FanCurveEditor;
        editor_ = editor;
        editor->onCommit = [this](const FanCurve& curve) { controller_.setCurve(curve); };
        auto* top = new QWidget;
        auto* topLine = new QHBoxLayout(top);
        topLine->setContentsMargins(0, 0, 0, 0);
        topLine->setSpacing(12);
        topLine->addWidget(*presets);
        topLine->addStretch(1);
        topLine->addWidget(following);
        // The "Custom" segment comes and goes with the curve: the picker is
        // made again when its segments change.
        const auto show = [this, topLine, following, editor, presets] {
            const FanCurvePreset matched = matchingPreset(controller_.curve());
            QStringList options;
            for (FanCurvePreset preset : EnumCases<FanCurvePreset>::all)
                if (preset != FanCurvePreset::custom || matched == FanCurvePreset::custom) options << qtText(rawValue(preset));
            SoftSegmented* current = *presets;
            if (current->options() != options) {
                auto* replacement = new SoftSegmented(qtText(rawValue(matched)), options, [](const QString& raw) {
                    for (FanCurvePreset p : EnumCases<FanCurvePreset>::all)
                        if (qtText(rawValue(p)) == raw) return qtText(title(p));
                    return raw;
                });
                replacement->setAccessibleName(QStringLiteral("Curve"));
                connect(replacement, &SoftSegmented::selectionWritten, this, [this](const QString& raw) {
                    for (FanCurvePreset p : EnumCases<FanCurvePreset>::all)
                        if (qtText(rawValue(p)) == raw)
                            if (auto c = curve(p)) controller_.setCurve(*c);
                });
                delete topLine->replaceWidget(current, replacement);
                current->deleteLater();
                *presets = replacement;
                current = replacement;
            }
            current->setSelection(qtText(rawValue(matched)));
            const auto celsius = controller_.controlCelsius();
            following->setVisible(celsius.has_value());
            if (celsius) following->setText(QStringLiteral("Following ") + qtText(SensorFormat::compactTemperatureText(*celsius)));
            editor->setCurve(controller_.curve());
            editor->setCelsius(celsius);
        };
        connect(&controller_, &FanController::changed, editor, show);
        show();
        auto* section = new QWidget;
        auto* column = new QVBoxLayout(section);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        column->addWidget(top);
        column->addWidget(editor);
        controls_->addWidget(section);
        break;
    }
    }
}

void FanControlPanel::sync()
{
    const bool shown = helper_.state() == HelperManager::State::enabled && !usable_.empty();
    content_->setVisible(shown);
    setVisible(shown);
    if (!shown) return;
    modePicker_->setSelection(qtText(rawValue(controller_.mode().kind())));
    const int kind = static_cast<int>(controller_.mode().kind());
    if (kind != shownKind_) {
        shownKind_ = kind;
        rebuild();
    }
    auto* status = static_cast<StatusLine*>(status_);
    if (controller_.overheating())
        status->set(QStringLiteral("exclamationmark.octagon.fill"), QStringLiteral("Above 95°, fans at maximum."), true);
    else if (controller_.message())
        status->set(QStringLiteral("arrow.uturn.backward"), QString::fromStdString(*controller_.message()), false);
    else if (controller_.mode().kind() == FanModeKind::automatic)
        status->set({}, QStringLiteral("macOS controls the fans."), false);
    else
        status->set({}, {}, false);
}

}  // namespace zentrol
