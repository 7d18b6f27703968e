#include "halvora/SoftGlassCatalog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "halvora/HalvoraEnvironment.h"
#include "halvora/HalvoraLabel.h"
#include "halvora/HalvoraScrollBars.h"
#include "halvora/SoftAppear.h"
#include "halvora/SoftCapsuleButton.h"
#include "halvora/SoftDockTextField.h"
#include "halvora/SoftGlassCard.h"
#include "halvora/SoftGlassGroup.h"
#include "halvora/SoftGlassPanel.h"
#include "halvora/SoftHover.h"
#include "halvora/SoftIconButton.h"
#include "halvora/SoftInputDock.h"
#include "halvora/SoftSegmented.h"

namespace zentrol {

namespace {

using Tone = HalvoraLabel::Tone;
using Capsule = SoftCapsuleButton;

const QString contactName = QStringLiteral("Mara Voss");

HalvoraLabel* text(const QString& s, qreal points, QFont::Weight weight = QFont::Normal, Tone tone = Tone::primary)
{
    return new HalvoraLabel(s, HalvoraLabel::systemFont(points, weight), tone);
}

SoftIconButton* icon(const QString& symbol, const QString& label) { return new SoftIconButton(symbol, label); }

// A plain container whose layout is returned to the caller.
template <class Layout>
QWidget* box(Layout*& layout, int spacing)
{
    auto* w = new QWidget;
    layout = new Layout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return w;
}

// One caption and its demonstration, 8 points apart; the demonstration
// keeps its own width. Demonstrations are layouts, not boxes, so every
// surface's parent is the page and no shadow is cut at a box's edge.
void addSection(QVBoxLayout* page, const QString& caption, QLayoutItem* demo)
{
    page->addWidget(text(caption, 11, QFont::Medium, Tone::secondary));
    page->addSpacing(8);
    auto* demoRow = new QHBoxLayout;
    demoRow->setContentsMargins(0, 0, 0, 0);
    demoRow->addItem(demo);
    demoRow->addStretch(1);
    page->addLayout(demoRow);
    page->addSpacing(24);
}

QLayoutItem* item(QWidget* w)
{
    auto* l = new QHBoxLayout;
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(w);
    return l;
}

// The page under the sections, painted in the page grey.
class Page : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), SoftGlassCatalog::background(HalvoraEnvironment::of(this).isDark()));
    }
};

// A circle filled with grey, as a placeholder avatar.
class GreyShape : public QWidget {
public:
    GreyShape(qreal opacity, qreal radius, QSize size) : opacity_(opacity), radius_(radius) { setFixedSize(size); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(142, 142, 147, qRound(opacity_ * 255)));
        const qreal r = radius_ < 0 ? height() / 2.0 : radius_;
        p.drawRoundedRect(QRectF(rect()), r, r);
    }

private:
    qreal opacity_;
    qreal radius_;
};

// The status dot in the positive colour of the appearance.
class PositiveDot : public QWidget {
public:
    PositiveDot() { setFixedSize(6, 6); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(SoftGlass::Palette::positive(HalvoraEnvironment::of(this).isDark()));
        p.drawEllipse(QRectF(rect()));
    }
};

// A 1-point vertical divider, 16 points high.
class Divider : public QWidget {
public:
    Divider() { setFixedSize(1, 16); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), HalvoraLabel::toneColor(Tone::tertiary, HalvoraEnvironment::of(this).isDark()));
    }
};

}  // namespace

QColor SoftGlassCatalog::background(bool isDark)
{
    const float level = isDark ? 0.11f : 0.965f;
    return QColor::fromRgbF(level, level, level, 1);
}

SoftGlassCatalog::SoftGlassCatalog(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("SoftGlass"));
    setMinimumSize(640, 760);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    halvoraScrollBars(scroll);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    page_ = new Page;
    auto* sections = new QVBoxLayout(page_);
    sections->setSpacing(0);
    sections->setContentsMargins(32, 32, 32, 8);
    scroll->setWidget(page_);

    // Panel with an inset dock.
    {
        auto* panel = new SoftGlassPanel({28, SoftElevation::floating, SoftGlassMaterial::regular, std::nullopt, false});
        panel->setFixedWidth(344);
        auto* column = new QVBoxLayout(panel);
        column->setContentsMargins(12, 12, 12, 12);
        column->setSpacing(12);

        QHBoxLayout* header;
        QWidget* headerRow = box(header, 10);
        header->addWidget(new GreyShape(0.4, -1, {28, 28}));
        QVBoxLayout* who;
        QWidget* whoBox = box(who, 0);
        who->addWidget(text(contactName, 13, QFont::DemiBold));
        QHBoxLayout* status;
        QWidget* statusRow = box(status, 5);
        status->addWidget(new PositiveDot, 0, Qt::AlignVCenter);
        status->addWidget(text(QStringLiteral("Active now"), 11, QFont::Normal, Tone::secondary));
        status->addStretch(1);
        who->addWidget(statusRow);
        header->addWidget(whoBox);
        header->addStretch(1);
        header->addWidget(icon(QStringLiteral("arrow.up.left.and.arrow.down.right"), QStringLiteral("Open window")));
        column->addWidget(headerRow);

        auto* time = text(QStringLiteral("Today 9:41"), 12, QFont::Medium, Tone::tertiary);
        time->setAlignment(Qt::AlignCenter);
        column->addWidget(time);

        auto* media = new GreyShape(0.25, 20, {320, 120});
        media->setMinimumWidth(0);
        media->setMaximumWidth(QWIDGETSIZE_MAX);
        media->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        column->addWidget(SoftGlassCard::wrap(media, {20, std::nullopt, std::nullopt, SoftElevation::card}));

        QHBoxLayout* leading;
        QWidget* leadingTools = box(leading, 4);
        leading->addWidget(icon(QStringLiteral("waveform"), QStringLiteral("Voice note")));
        leading->addWidget(icon(QStringLiteral("record.circle"), QStringLiteral("Record")));
        leading->addWidget(icon(QStringLiteral("plus"), QStringLiteral("Attach")));
        leading->addWidget(icon(QStringLiteral("video"), QStringLiteral("Video")));
        noteField_ = new SoftDockTextField(QStringLiteral("Message ") + contactName + QStringLiteral("\u2026"), [] {});
        connect(noteField_, &QLineEdit::textChanged, this, [this](const QString& s) { note_ = s; });
        auto* drop = new Capsule(QStringLiteral("Drop"), Capsule::Prominence::secondary, Capsule::Size::regular,
                                 QStringLiteral("\u21A9"));
        column->addWidget(new SoftInputDock(SoftInputDock::Surface::inset, 18, noteField_, leadingTools, drop));

        addSection(sections,
                   QStringLiteral("Panel \u00B7 softGlassPanel(radius: 28, elevation: .floating) + "
                                  "SoftInputDock(surface: .inset)"),
                   item(panel));
    }

    // Buttons.
    {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        row->addWidget(new Capsule(QStringLiteral("Primary"), Capsule::Prominence::primary));
        row->addWidget(new Capsule(QStringLiteral("Accent"), Capsule::Prominence::accent));
        row->addWidget(new Capsule(QStringLiteral("Drop"), Capsule::Prominence::secondary, Capsule::Size::regular,
                                   QStringLiteral("\u21A9")));
        row->addWidget(new Capsule(QStringLiteral("Large"), Capsule::Prominence::primary, Capsule::Size::large));
        auto* disabled = new Capsule(QStringLiteral("Disabled"), Capsule::Prominence::secondary);
        disabled->setEnabled(false);
        row->addWidget(disabled);
        row->addWidget(icon(QStringLiteral("gearshape"), QStringLiteral("Settings")));
        row->addWidget(new SoftIconButton(QStringLiteral("square.and.arrow.up"), QStringLiteral("Share"), 28, 8, true));
        addSection(sections, QStringLiteral("Buttons \u00B7 softCapsule / softIcon"), row);
    }

    // Segmented control.
    segmented_ = new SoftSegmented(segment_, {QStringLiteral("Day"), QStringLiteral("Week"), QStringLiteral("Month")});
    connect(segmented_, &SoftSegmented::selectionWritten, this, [this](const QString& value) {
        segment_ = value;
        segmented_->setSelection(value);
    });
    addSection(sections, QStringLiteral("Segmented \u00B7 SoftSegmented"), item(segmented_));

    // Toolbar in a glass group.
    {
        auto* bar = new SoftGlassPanel({22, SoftElevation::panel, SoftGlassMaterial::regular, std::nullopt, false});
        auto* row = new QHBoxLayout(bar);
        row->setContentsMargins(8, 6, 8, 6);
        row->setSpacing(4);
        row->addWidget(icon(QStringLiteral("rectangle.dashed"), QStringLiteral("Area")));
        row->addWidget(icon(QStringLiteral("macwindow"), QStringLiteral("Window")));
        row->addWidget(icon(QStringLiteral("display"), QStringLiteral("Screen")));
        row->addWidget(new Divider, 0, Qt::AlignVCenter);
        row->addWidget(new Capsule(QStringLiteral("Capture"), Capsule::Prominence::accent, Capsule::Size::small),
                       0, Qt::AlignVCenter);
        auto* group = new SoftGlassGroup;
        group->addWidget(bar);
        addSection(sections, QStringLiteral("Bar \u00B7 softGlassPanel(radius: 22) in SoftGlassGroup"), group);
    }

    // Cards that appear one after another and lift under the pointer.
    {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        for (int i = 0; i < 3; ++i) {
            QVBoxLayout* column;
            QWidget* content = box(column, 4);
            content->setFixedWidth(150);
            column->addWidget(text(tr("Card %1").arg(i + 1), 13, QFont::DemiBold));
            column->addWidget(text(QStringLiteral("Hairline, tight shadow"), 11, QFont::Normal, Tone::secondary));
            auto* card = SoftGlassCard::wrap(content, {16, 12.0, std::nullopt, SoftElevation::card});
            softHover(card, SoftHoverEffect::lift(1.02), true);
            softAppear(card, i * SoftGlass::Motion::stagger, {0.5, 0.5});
            row->addWidget(card);
        }
        addSection(sections, QStringLiteral("Card \u00B7 softGlassCard() + softHover() + softAppear(delay:)"), row);
    }

    // A panel inserted and removed with the kit's transition.
    {
        // The stage keeps its 110 points while the panel comes and goes.
        auto* column = new QVBoxLayout;
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        auto* stage = new QWidget;
        stage->setFixedSize(0, 110);
        auto* stageRow = new QHBoxLayout;
        stageRow->setContentsMargins(0, 0, 0, 0);
        stageRow->setSpacing(0);
        stageRow->addWidget(stage);
        stageRow->addLayout(column);
        transitionButton_ = new Capsule(QStringLiteral("Hide"), Capsule::Prominence::secondary, Capsule::Size::small);
        connect(transitionButton_, &QAbstractButton::clicked, this, &SoftGlassCatalog::toggleCard);
        column->addWidget(transitionButton_, 0, Qt::AlignLeft);
        transitionPanel_ = new SoftGlassPanel({22, SoftElevation::floating, SoftGlassMaterial::regular, std::nullopt, false});
        auto* inside = new QVBoxLayout(transitionPanel_);
        inside->setContentsMargins(16, 16, 16, 16);
        inside->addWidget(text(QStringLiteral("Popover-like panel"), 13));
        column->addWidget(transitionPanel_, 0, Qt::AlignLeft);
        column->addStretch(1);
        addSection(sections, QStringLiteral("Transition \u00B7 .softAppear(reduceMotion:)"), stageRow);
    }
    sections->addStretch(1);
    resize(720, 1000);
}

void SoftGlassCatalog::toggleCard()
{
    // The curve follows the value before the toggle: leaving eases out,
    // arriving springs in.
    const bool leaving = showsCard_;
    showsCard_ = !showsCard_;
    transitionButton_->setText(showsCard_ ? QStringLiteral("Hide") : QStringLiteral("Show"));
    transitionButton_->updateGeometry();
    if (leaving)
        SoftTransition::remove(transitionPanel_, false, SoftMotionCurve::easeOut(SoftGlass::Motion::dismissDuration));
    else
        SoftTransition::insert(transitionPanel_, false, SoftMotionCurve::springCurve(SoftGlass::Motion::appear));
}

void SoftGlassCatalog::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), background(HalvoraEnvironment::of(this).isDark()));
}

}  // namespace zentrol
