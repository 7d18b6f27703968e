#include "Zentrol/MainWindow/MainToolbar.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QToolTip>

#include "Zentrol/Live/ZentrolNavigation.h"
#include "Zentrol/ProcessList/ProcessListState.h"
#include "Zentrol/Views/HUDTheme.h"
#include "Zentrol/Views/Localized.h"
#include "Zentrol/Views/ViewSymbol.h"
#include "halvora/HalvoraEnvironment.h"
#include "halvora/HalvoraType.h"
#include "halvora/SoftSegmented.h"

namespace zentrol {

namespace {

QColor faded(QColor c, qreal opacity)
{
    c.setAlphaF(static_cast<float>(c.alphaF() * opacity));
    return c;
}

QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

// --- ToolbarButton -----------------------------------------------------------------

ToolbarButton::ToolbarButton(const QString& symbol, const QString& title, const QString& help, QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol)
{
    setText(title);
    setAccessibleName(title);
    setToolTip(help);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ToolbarButton::setOn(bool on)
{
    if (on == on_) return;
    on_ = on;
    update();
}

void ToolbarButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    hovered_ = true;
    update();
}

void ToolbarButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    hovered_ = false;
    update();
}

void ToolbarButton::paintEvent(QPaintEvent*)
{
    const HUDTheme theme = HUDTheme::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (hovered_ || isDown() || on_ || hasFocus()) {
        p.setPen(Qt::NoPen);
        p.setBrush(on_ ? faded(theme.accent(), theme.dark ? 0.18 : 0.12) : theme.faintFill());
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
    }
    ViewSymbol::paint(p, symbol_, QRectF(rect()), 14, on_ ? theme.accent() : theme.textSecondary());
}

// --- IconSegmented -----------------------------------------------------------------

IconSegmented::IconSegmented(std::vector<Segment> segments, QWidget* parent) : QWidget(parent), segments_(std::move(segments))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setMouseTracking(true);
}

void IconSegmented::setSelection(const QString& value)
{
    if (value == selection_) return;
    selection_ = value;
    update();
}

void IconSegmented::choose(const QString& value)
{
    if (value == selection_) return;
    setSelection(value);
    emit selectionWritten(value);
}

QRect IconSegmented::segmentRect(int index) const { return {3 + index * 34, 3, 34, height() - 6}; }

QSize IconSegmented::sizeHint() const { return {static_cast<int>(segments_.size()) * 34 + 6, 28}; }

void IconSegmented::paintEvent(QPaintEvent*)
{
    const HUDTheme theme = HUDTheme::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(theme.faintFill());
    p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    for (int i = 0; i < static_cast<int>(segments_.size()); ++i) {
        const QRectF r = segmentRect(i);
        const bool selected = segments_[static_cast<size_t>(i)].value == selection_;
        if (selected) {
            p.setPen(QPen(theme.stroke(), theme.hairline()));
            p.setBrush(theme.elevated());
            p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        }
        ViewSymbol::paint(p, segments_[static_cast<size_t>(i)].symbol, r, 12,
                          selected ? theme.text() : theme.textSecondary());
    }
}

void IconSegmented::mousePressEvent(QMouseEvent* event)
{
    for (int i = 0; i < static_cast<int>(segments_.size()); ++i)
        if (segmentRect(i).contains(event->position().toPoint())) choose(segments_[static_cast<size_t>(i)].value);
}

bool IconSegmented::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        for (int i = 0; i < static_cast<int>(segments_.size()); ++i)
            if (segmentRect(i).contains(help->pos())) {
                QToolTip::showText(help->globalPos(), segments_[static_cast<size_t>(i)].help, this);
                return true;
            }
    }
    return QWidget::event(event);
}

// --- ToolbarSearchField ------------------------------------------------------------

ToolbarSearchField::ToolbarSearchField(QWidget* parent) : QLineEdit(parent)
{
    setFrame(false);
    setPlaceholderText(localized("Name, PID, user, path or cpu>10"));
    setTextMargins(24, 0, 6, 0);
    setClearButtonEnabled(true);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setMinimumWidth(110);
    setMaximumWidth(280);
    setFixedHeight(28);
}

bool ToolbarSearchField::event(QEvent* event)
{
    // Ctrl+K is the Command Palette, not the line editor's delete-to-end.
    if (event->type() == QEvent::ShortcutOverride &&
        static_cast<QKeyEvent*>(event)->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_K)) {
        event->ignore();
        return true;
    }
    return QLineEdit::event(event);
}

void ToolbarSearchField::paintEvent(QPaintEvent* event)
{
    const HUDTheme theme = HUDTheme::of(this);
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(hasFocus() ? faded(theme.accent(), 0.7) : theme.stroke(), hasFocus() ? 1.2 : theme.hairline()));
        p.setBrush(theme.surface());
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        ViewSymbol::paint(p, QStringLiteral("magnifyingglass"), QRectF(6, 0, 16, height()), 11, theme.textTertiary());
    }
    QPalette palette = this->palette();
    palette.setColor(QPalette::Text, theme.text());
    palette.setColor(QPalette::PlaceholderText, theme.textTertiary());
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Highlight, faded(theme.accent(), 0.35));
    palette.setColor(QPalette::HighlightedText, theme.text());
    if (palette != this->palette()) setPalette(palette);
    QLineEdit::paintEvent(event);
}

// --- MainToolbar -------------------------------------------------------------------

MainToolbar::MainToolbar(ZentrolNavigation& navigation, ProcessListState& list, QWidget* parent)
    : QWidget(parent), navigation_(navigation), list_(list)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 8, 8);
    row->setSpacing(6);
    // The section title is painted in the room left of the pickers.
    row->addStretch(1);

    pickers_ = new QWidget(this);
    auto* pickerRow = new QHBoxLayout(pickers_);
    pickerRow->setContentsMargins(0, 0, 0, 0);
    pickerRow->setSpacing(6);
    QStringList scopes;
    for (ProcessScope s : EnumCases<ProcessScope>::all) scopes << qs(rawValue(s));
    scope_ = new SoftSegmented(qs(rawValue(list_.scope())), scopes, [](const QString& raw) {
        const auto scope = fromRawValue<ProcessScope>(raw.toStdString());
        return scope ? localized(title(*scope)) : raw;
    });
    scope_->setToolTip(localized("Show only your processes or every process"));
    scope_->setAccessibleName(localized("Scope"));
    pickerRow->addWidget(scope_);
    std::vector<IconSegmented::Segment> modes;
    for (ProcessViewMode m : EnumCases<ProcessViewMode>::all)
        modes.push_back({qs(rawValue(m)), qs(symbolName(m)), localized(title(m)), localized(helpText(m))});
    view_ = new IconSegmented(std::move(modes));
    view_->setAccessibleName(localized("View"));
    view_->setAccessibleDescription(localized("List, tree (by parent process) or apps (helpers grouped under their app)"));
    pickerRow->addWidget(view_);
    row->addWidget(pickers_);
    row->addStretch(1);

    search_ = new ToolbarSearchField(this);
    row->addWidget(search_);
    optimize_ = new ToolbarButton(QStringLiteral("wand.and.stars"), localized("Optimize"),
                                  localized("Find idle apps and runaway processes to quit or pause. You confirm every action."));
    palette_ = new ToolbarButton(QStringLiteral("command"), localized("Command Palette"),
                                 localized("Command palette (Ctrl+K): kill node, show port 5432, go to GPU…"));
    export_ = new ToolbarButton(QStringLiteral("square.and.arrow.up"), localized("Export CSV"),
                                localized("Export the rows currently shown to a CSV file (Shift+Ctrl+E)"));
    inspector_ = new ToolbarButton(QStringLiteral("sidebar.trailing"), localized("Inspector"),
                                   localized("Show or hide the inspector (Ctrl+Alt+I)"));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(2);
    for (ToolbarButton* b : {optimize_, palette_, export_, inspector_}) buttons->addWidget(b);
    row->addLayout(buttons);

    connect(scope_, &SoftSegmented::selectionWritten, this, [this](const QString& raw) {
        if (const auto scope = fromRawValue<ProcessScope>(raw.toStdString())) list_.setScope(*scope);
    });
    connect(view_, &IconSegmented::selectionWritten, this, [this](const QString& raw) {
        if (const auto mode = fromRawValue<ProcessViewMode>(raw.toStdString())) list_.setViewMode(*mode);
    });
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { list_.setSearchText(text.toStdString()); });
    connect(optimize_, &QAbstractButton::clicked, this, [this] {
        if (onOptimize) onOptimize();
    });
    connect(palette_, &QAbstractButton::clicked, this, [this] { navigation_.setShowPalette(!navigation_.showPalette()); });
    connect(export_, &QAbstractButton::clicked, this, [this] {
        if (onExport) onExport();
    });
    connect(inspector_, &QAbstractButton::clicked, this, &MainToolbar::toggleInspector);

    connect(&navigation_, &ZentrolNavigation::sectionChanged, this, &MainToolbar::refresh);
    connect(&navigation_, &ZentrolNavigation::showInspectorChanged, this, &MainToolbar::refresh);
    connect(&navigation_, &ZentrolNavigation::showPaletteChanged, this, &MainToolbar::refresh);
    connect(&list_, &ProcessListState::changed, this, &MainToolbar::refresh);
    refresh();
}

QString MainToolbar::subtitle() const { return localized(title(navigation_.section())); }

void MainToolbar::toggleInspector()
{
    if (navigation_.section() != ZentrolSection::processes) navigation_.setSection(ZentrolSection::processes);
    navigation_.setShowInspector(!navigation_.showInspector());
}

void MainToolbar::refresh()
{
    pickers_->setVisible(navigation_.section() == ZentrolSection::processes);
    scope_->setSelection(qs(rawValue(list_.scope())));
    view_->setSelection(qs(rawValue(list_.viewMode())));
    const QString text = QString::fromStdString(list_.searchText());
    if (search_->text() != text) search_->setText(text);
    inspector_->setOn(navigation_.showInspector() && navigation_.section() == ZentrolSection::processes);
    palette_->setOn(navigation_.showPalette());
    update();
}

QSize MainToolbar::sizeHint() const { return {760, 44}; }

void MainToolbar::paintEvent(QPaintEvent*)
{
    const HUDTheme theme = HUDTheme::of(this);
    QPainter p(this);
    p.fillRect(rect(), theme.background());
    p.fillRect(QRectF(0, height() - 1, width(), 1), theme.stroke());
    const QFont font = HalvoraType::spec(HalvoraType::Style::title3).font(1);
    p.setFont(font);
    p.setPen(theme.text());
    const int right = pickers_->isVisible() ? pickers_->x() - 8 : search_->x() - 8;
    p.drawText(QRect(16, 0, std::max(0, right - 16), height()), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(font).elidedText(subtitle(), Qt::ElideRight, std::max(0, right - 16)));
}

}  // namespace zentrol
