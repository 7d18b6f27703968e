#include "Zentrol/Settings/SettingsForm.h"

#include <QAbstractItemView>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "halvora/HalvoraEnvironment.h"
#include "halvora/HalvoraLabel.h"
#include "halvora/HalvoraSymbol.h"
#include "halvora/HalvoraSystemColor.h"
#include "halvora/HalvoraThemed.h"
#include "halvora/HalvoraThemeColor.h"
#include "halvora/HalvoraType.h"

namespace zentrol {

namespace {

constexpr int settingsRowHeight = 36;
constexpr qreal cardRadius = 10;
constexpr int rowInset = 14;

bool darkScheme(const QWidget* widget) { return HalvoraEnvironment::of(widget).isDark(); }

QColor cardFill(const QWidget* widget)
{
    const QColor background = HalvoraThemeColor::resolve(HalvoraThemeColor::Token::background, widget);
    // A step lighter than the window in dark mode, white-ish in light mode.
    return darkScheme(widget) ? background.lighter(135) : HalvoraThemeColor::resolve(HalvoraThemeColor::Token::elevated, widget);
}

QColor separatorColor(const QWidget* widget)
{
    return HalvoraSystemColor::color(HalvoraSystemColor::Role::separator, darkScheme(widget));
}

QColor controlFill(const QWidget* widget, bool enabled)
{
    QColor c = darkScheme(widget) ? QColor(255, 255, 255, enabled ? 28 : 14) : QColor(0, 0, 0, enabled ? 14 : 7);
    return c;
}

// The card behind a section's rows, with hairlines between them.
class SectionCard : public QWidget {
public:
    explicit SectionCard(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(separatorColor(this), 1));
        p.setBrush(cardFill(this));
        p.drawRoundedRect(r, cardRadius, cardRadius);
        // Between visible rows.
        const auto* column = static_cast<QVBoxLayout*>(layout());
        bool first = true;
        for (int i = 0; i < column->count(); ++i) {
            QWidget* row = column->itemAt(i)->widget();
            if (!row || row->isHidden()) continue;
            if (!first) {
                const qreal y = row->geometry().top() - 0.5;
                p.drawLine(QPointF(rowInset, y), QPointF(width() - rowInset, y));
            }
            first = false;
        }
    }
};

QFont bodyFont() { return HalvoraType::font(HalvoraType::Style::body); }

}  // namespace

HalvoraLabel* settingsFootnote(const QString& text, QWidget* parent)
{
    auto* label = new HalvoraLabel(text, HalvoraType::font(HalvoraType::Style::footnote), HalvoraLabel::Tone::secondary,
                                   parent);
    label->setWrapWidth(460);
    return label;
}

HalvoraLabel* settingsErrorText(const QString& text, QWidget* parent)
{
    auto* label = settingsFootnote(text, parent);
    label->setColor([](const HalvoraEnvironment& env) { return env.isDark() ? QColor(0xFF453A) : QColor(0xD70015); });
    return label;
}

HalvoraLabel* settingsBodyText(const QString& text, QWidget* parent)
{
    return new HalvoraLabel(text, bodyFont(), HalvoraLabel::Tone::primary, parent);
}

SettingsSection::SettingsSection(const QString& header, QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    if (!header.isEmpty()) {
        auto* title = new HalvoraLabel(header, HalvoraType::font(HalvoraType::Style::headline),
                                       HalvoraLabel::Tone::primary, this);
        auto* inset = new QHBoxLayout;
        inset->setContentsMargins(4, 0, 0, 0);
        inset->addWidget(title);
        column->addLayout(inset);
    }
    card_ = new SectionCard(this);
    rows_ = new QVBoxLayout(card_);
    rows_->setContentsMargins(rowInset, 2, rowInset, 2);
    rows_->setSpacing(1);
    column->addWidget(card_);
}

QWidget* SettingsSection::addRow(QWidget* row)
{
    row->setParent(card_);
    row->setMinimumHeight(std::max(row->minimumHeight(), settingsRowHeight));
    rows_->addWidget(row);
    return row;
}

QWidget* SettingsSection::addRow(const QString& title, QWidget* control)
{
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 4, 0, 4);
    line->setSpacing(12);
    auto* label = settingsBodyText(title, row);
    line->addWidget(label);
    line->addStretch(1);
    if (control) line->addWidget(control, 0, Qt::AlignVCenter);
    return addRow(row);
}

void SettingsSection::setFooter(const QString& text, const QString& tooltip)
{
    if (!footer_) {
        footer_ = settingsFootnote(text, this);
        auto* inset = new QHBoxLayout;
        inset->setContentsMargins(4, 0, 4, 0);
        inset->addWidget(footer_);
        static_cast<QVBoxLayout*>(layout())->addLayout(inset);
    }
    footer_->setText(text);
    footer_->setToolTip(tooltip);
    footer_->setVisible(!text.isEmpty());
}

void SettingsSection::clearRows()
{
    while (QLayoutItem* item = rows_->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
}

SettingsForm::SettingsForm(QWidget* parent) : QWidget(parent)
{
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(20, 16, 20, 20);
    column_->setSpacing(18);
    column_->addStretch(1);
}

void SettingsForm::paintEvent(QPaintEvent*)
{
    // The window's background, whatever the scroll area behind would paint.
    QPainter p(this);
    p.fillRect(rect(), HalvoraThemeColor::resolve(HalvoraThemeColor::Token::background, this));
}

SettingsSection* SettingsForm::addSection(const QString& header)
{
    auto* section = new SettingsSection(header);
    addWidget(section);
    return section;
}

void SettingsForm::addWidget(QWidget* widget)
{
    // Above the closing stretch.
    column_->insertWidget(column_->count() - 1, widget);
}

// --- Picker ------------------------------------------------------------------

SettingsPicker::SettingsPicker(QWidget* parent) : QComboBox(parent)
{
    setFont(bodyFont());
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QComboBox::activated, this, [this](int index) { emit chosen(itemData(index)); });
}

void SettingsPicker::addChoice(const QString& title, const QVariant& value) { addItem(title, value); }

void SettingsPicker::showValue(const QVariant& value)
{
    const QSignalBlocker blocker(this);
    setCurrentIndex(findData(value));
}

QSize SettingsPicker::sizeHint() const
{
    const QFontMetricsF metrics(font());
    qreal widest = 40;
    for (int i = 0; i < count(); ++i) widest = std::max(widest, metrics.horizontalAdvance(itemText(i)));
    return {static_cast<int>(std::ceil(widest)) + 40, 24};
}

void SettingsPicker::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = darkScheme(this);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(separatorColor(this), 1));
    p.setBrush(controlFill(this, isEnabled()));
    p.drawRoundedRect(r, 6, 6);
    QColor text = HalvoraSystemColor::color(HalvoraSystemColor::Role::label, dark);
    if (!isEnabled()) text = HalvoraSystemColor::color(HalvoraSystemColor::Role::tertiaryLabel, dark);
    p.setPen(text);
    p.setFont(font());
    const QRectF textRect = r.adjusted(10, 0, -24, 0);
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetricsF(font()).elidedText(currentText(), Qt::ElideRight, textRect.width()));
    // Up and down chevrons, as a pop-up button shows.
    const qreal cx = r.right() - 12, cy = r.center().y();
    QPen chevron(text, 1.4);
    chevron.setCapStyle(Qt::RoundCap);
    chevron.setJoinStyle(Qt::RoundJoin);
    p.setPen(chevron);
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF{QPointF(cx - 3, cy - 2), QPointF(cx, cy - 5), QPointF(cx + 3, cy - 2)});
    p.drawPolyline(QPolygonF{QPointF(cx - 3, cy + 2), QPointF(cx, cy + 5), QPointF(cx + 3, cy + 2)});
    if (hasFocus()) {
        p.setPen(QPen(HalvoraEnvironment::of(this).tintColor(), 2));
        p.drawRoundedRect(r.adjusted(-1, -1, 1, 1), 7, 7);
    }
}

// --- Text field --------------------------------------------------------------

SettingsTextField::SettingsTextField(const QString& placeholder, QWidget* parent) : QLineEdit(parent)
{
    setPlaceholderText(placeholder);
    // The box is painted here; text and placeholder take the theme's colours.
    halvoraPlainField(this);
    setFont(bodyFont());
    setTextMargins(6, 0, 6, 0);
    setMinimumHeight(24);
    setAttribute(Qt::WA_MacShowFocusRect, false);
}

void SettingsTextField::paintEvent(QPaintEvent* event)
{
    const bool dark = darkScheme(this);
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(hasFocus() ? HalvoraEnvironment::of(this).tintColor() : separatorColor(this), hasFocus() ? 1.5 : 1));
        p.setBrush(dark ? QColor(0, 0, 0, 60) : QColor(255, 255, 255));
        p.drawRoundedRect(r, 5, 5);
    }
    QLineEdit::paintEvent(event);
}

// --- Number stepper ----------------------------------------------------------

SettingsNumberStepper::SettingsNumberStepper(QWidget* parent) : QWidget(parent)
{
    field_ = new SettingsTextField({}, this);
    field_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    field_->setFixedWidth(64);
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 22, 0);
    line->setSpacing(0);
    line->addWidget(field_);
    setFixedHeight(24);
    connect(field_, &QLineEdit::editingFinished, this, &SettingsNumberStepper::commitText);
}

void SettingsNumberStepper::setRange(double lower, double upper, double step)
{
    lower_ = lower;
    upper_ = upper;
    step_ = step;
}

void SettingsNumberStepper::showValue(double value)
{
    value_ = value;
    const QString text = QString::number(static_cast<long long>(std::llround(value)));
    if (field_->text() != text) field_->setText(text);
    update();
}

void SettingsNumberStepper::commitText()
{
    bool ok = false;
    const double typed = QLocale().toDouble(field_->text().trimmed(), &ok);
    if (!ok) {
        showValue(value_);
        return;
    }
    if (typed == value_) return;
    emit edited(typed);
}

void SettingsNumberStepper::stepBy(int steps)
{
    const double next = std::clamp(value_ + steps * step_, lower_, upper_);
    if (next != value_) emit edited(next);
}

QRectF SettingsNumberStepper::stepperRect() const { return QRectF(width() - 16, 1, 15, height() - 2); }

void SettingsNumberStepper::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = stepperRect();
    p.setPen(QPen(separatorColor(this), 1));
    p.setBrush(controlFill(this, isEnabled()));
    p.drawRoundedRect(r, 4, 4);
    p.drawLine(QPointF(r.left() + 2, r.center().y()), QPointF(r.right() - 2, r.center().y()));
    const bool dark = darkScheme(this);
    QColor mark = HalvoraSystemColor::color(
        isEnabled() ? HalvoraSystemColor::Role::label : HalvoraSystemColor::Role::tertiaryLabel, dark);
    QPen pen(mark, 1.3);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    const qreal cx = r.center().x();
    const qreal top = r.top() + r.height() / 4, bottom = r.bottom() - r.height() / 4;
    p.drawPolyline(QPolygonF{QPointF(cx - 3, top + 1.5), QPointF(cx, top - 1.5), QPointF(cx + 3, top + 1.5)});
    p.drawPolyline(QPolygonF{QPointF(cx - 3, bottom - 1.5), QPointF(cx, bottom + 1.5), QPointF(cx + 3, bottom - 1.5)});
}

void SettingsNumberStepper::mousePressEvent(QMouseEvent* event)
{
    const QRectF r = stepperRect();
    if (!isEnabled() || !r.contains(event->position())) return QWidget::mousePressEvent(event);
    stepBy(event->position().y() < r.center().y() ? 1 : -1);
}

}  // namespace zentrol
