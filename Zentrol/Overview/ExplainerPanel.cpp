#include "Zentrol/Overview/ExplainerPanel.h"

#include <QGridLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

#include "Zentrol/Live/ProcessMonitor.h"
#include "Zentrol/Live/HardwareStore.h"
#include "Zentrol/Overview/OverviewSymbols.h"
#include "core/status/TileStatus.h"
#include "zentrol/platform/SettingsStore.h"

namespace zentrol {

// The mark and the wrapping verdict.
class VerdictRow : public QWidget {
public:
    explicit VerdictRow(QWidget* parent) : QWidget(parent)
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(17, 0, 0, 0);
        text_ = new HudText(QString(), hudFont(HalvoraType::Style::callout), HudTheme::Role::text, this);
        text_->setWraps(true);
        row->addWidget(text_);
    }
    void set(const QString& verdict, StatusLevel level)
    {
        text_->setText(verdict);
        level_ = level;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const qreal line = QFontMetricsF(hudFont(HalvoraType::Style::callout)).height();
        paintStatusMark(painter, QPointF(4.5, line / 2), 9, level_, HudTheme::of(this));
    }

private:
    HudText* text_;
    StatusLevel level_ = StatusLevel::normal;
};

// "What these numbers mean" with its chevron; clicking toggles.
class DisclosureRow : public QWidget {
public:
    DisclosureRow(QWidget* parent, std::function<void()> toggle) : QWidget(parent), toggle_(std::move(toggle))
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setAccessibleName("What these numbers mean");
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    void setExpanded(bool expanded)
    {
        expanded_ = expanded;
        update();
    }
    QSize sizeHint() const override { return QSize(200, 18); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const HudTheme theme = HudTheme::of(this);
        paintOverviewSymbol(painter, expanded_ ? "chevron.down" : "chevron.right", QRectF(0, 4, 10, 10), 9,
                            theme.textSecondary);
        paintElided(painter, QRectF(15, 0, width() - 15, height()), "What these numbers mean",
                    hudFont(HalvoraType::Style::subheadline, HalvoraFontWeight::medium), theme.textSecondary);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) toggle_();
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return) toggle_();
        else QWidget::keyPressEvent(event);
    }

private:
    std::function<void()> toggle_;
    bool expanded_ = false;
};

ExplainerPanel::ExplainerPanel(Kind kind, ProcessMonitor& monitor, SettingsStore& settings, QWidget* parent)
    : HudCard(parent), kind_(kind), monitor_(monitor), settings_(settings)
{
    build();
    refresh();
}

StatusLevel ExplainerPanel::cpuLevel(std::optional<double> share)
{
    if (!share || !std::isfinite(*share)) return StatusLevel::normal;
    if (*share >= 0.85) return StatusLevel::critical;
    if (*share >= 0.6) return StatusLevel::elevated;
    return StatusLevel::normal;
}

bool ExplainerPanel::isExpanded() const { return settings_.boolValue(expandedKey); }

void ExplainerPanel::setExpanded(bool expanded)
{
    settings_.setBool(expandedKey, expanded);
    disclosure_->setExpanded(expanded);
    glossary_->setVisible(expanded);
}

void ExplainerPanel::build()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(contentsMargins());
    column->setSpacing(8);
    verdictRow_ = new VerdictRow(this);
    column->addWidget(verdictRow_);
    disclosure_ = new DisclosureRow(this, [this] { setExpanded(!isExpanded()); });
    column->addWidget(disclosure_);
    glossary_ = new QWidget(this);
    auto* grid = new QGridLayout(glossary_);
    grid->setContentsMargins(0, 4, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(5);
    const auto& items = kind_ == Kind::cpu ? CPUExplainer::items() : MemoryExplainer::items();
    int row = 0;
    for (const auto& item : items) {
        auto* term = new HudText(QString::fromStdString(item.term), hudFont(HalvoraType::Style::sectionLabel),
                                 HudTheme::Role::text, glossary_);
        auto* meaning = new HudText(QString::fromStdString(item.meaning), hudFont(HalvoraType::Style::subheadline),
                                    HudTheme::Role::textSecondary, glossary_);
        meaning->setWraps(true);
        grid->addWidget(term, row, 0, Qt::AlignTop | Qt::AlignLeft);
        grid->addWidget(meaning, row, 1, Qt::AlignTop);
        ++row;
    }
    grid->setColumnStretch(1, 1);
    column->addWidget(glossary_);
    const bool expanded = isExpanded();
    disclosure_->setExpanded(expanded);
    glossary_->setVisible(expanded);
}

void ExplainerPanel::refresh()
{
    // Another explainer may have opened the glossary meanwhile.
    const bool expanded = isExpanded();
    if (glossary_->isHidden() == expanded) {
        disclosure_->setExpanded(expanded);
        glossary_->setVisible(expanded);
    }
    if (kind_ == Kind::cpu) {
        std::optional<double> share;
        if (const auto& cpu = monitor_.systemCPU()) share = std::min(cpu->user + cpu->system, 1.0);
        verdict_ = QString::fromStdString(CPUExplainer::verdict(share, monitor_.thermal()));
        level_ = cpuLevel(share);
    } else {
        const auto& swap = monitor_.hardware().swap();
        const auto& memory = monitor_.memory();
        verdict_ = QString::fromStdString(MemoryExplainer::verdict(
            monitor_.pressure(), swap ? std::optional<uint64_t>(swap->usedBytes) : std::nullopt,
            memory ? std::optional<uint64_t>(memory->totalBytes) : std::nullopt));
        level_ = TileStatus::memoryLevel(memory ? std::optional<double>(memory->usedFraction()) : std::nullopt,
                                         monitor_.pressure());
    }
    verdictRow_->set(verdict_, level_);
}

}  // namespace zentrol
