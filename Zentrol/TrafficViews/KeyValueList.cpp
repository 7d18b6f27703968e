#include "Zentrol/TrafficViews/KeyValueList.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

#include "Zentrol/TrafficViews/TrafficTheme.h"

namespace zentrol {

void copyToPasteboard(const std::string& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(QString::fromStdString(text));
}

namespace {

constexpr int inset = 12;
constexpr int columnGap = 8;
constexpr int rowGap = 3;

// Keeps a name to two lines, cut at the end of the second.
QString twoLines(const QString& text, const QFont& font, int width)
{
    const QFontMetrics metrics(font);
    if (metrics.horizontalAdvance(text) <= width) return text;
    int fit = 0;
    while (fit < text.size() && metrics.horizontalAdvance(text.left(fit + 1)) <= width) ++fit;
    if (fit == 0) fit = 1;
    return text.left(fit) + "\n" + metrics.elidedText(text.mid(fit), Qt::ElideRight, width);
}

constexpr QChar breakHere(0x200B);  // zero-width space

// A value wraps at its blanks, and a run longer than a line could hold may
// break between any two characters, so no part of it is cut off.
QString breakable(const QString& text)
{
    constexpr qsizetype longRun = 24;
    QString out;
    out.reserve(text.size() + text.size() / 4);
    qsizetype i = 0;
    while (i < text.size()) {
        qsizetype end = i;
        while (end < text.size() && !text[end].isSpace()) ++end;
        if (end - i >= longRun) {
            for (qsizetype k = i; k < end; ++k) {
                out += text[k];
                if (k + 1 < end && !text[k].isHighSurrogate()) out += breakHere;
            }
        } else {
            out += QStringView(text).mid(i, end - i);
        }
        if (end < text.size()) out += text[end];
        i = end + 1;
    }
    return out;
}

// What the user selected in a value, without the added break points.
QString selectedValue(const QLabel* label) { return label->selectedText().remove(breakHere); }

// Copies a value's selection as the value reads, by the keys and to the
// X11 selection.
class CleanCopy : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* label = static_cast<QLabel*>(watched);
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
            if (label->hasSelectedText()) copyToPasteboard(selectedValue(label).toStdString());
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            QMetaObject::invokeMethod(label, [label] {
                QClipboard* clipboard = QGuiApplication::clipboard();
                if (clipboard->supportsSelection() && label->hasSelectedText())
                    clipboard->setText(selectedValue(label), QClipboard::Selection);
            }, Qt::QueuedConnection);
        }
        return false;
    }
};

// Characters (not bytes) in a piece of UTF-8.
int characters(std::string_view text)
{
    return static_cast<int>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Lines a text takes in a column `perLine` characters wide.
int linesFor(std::string_view text, int perLine)
{
    int lines = 0;
    size_t start = 0;
    while (true) {
        const size_t end = text.find('\n', start);
        const int count = characters(text.substr(start, end == std::string_view::npos ? end : end - start));
        lines += std::max(1, (count + perLine - 1) / perLine);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return lines;
}

}  // namespace

// MARK: Rows

KeyValueRows::KeyValueRows(const std::vector<NameValue>& pairs, QWidget* parent)
    : QAbstractScrollArea(parent), pairs_(pairs)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    const QFontMetrics metrics(TrafficTheme::font(HalvoraType::Style::monoSmall));
    charWidth_ = std::max(1, metrics.horizontalAdvance(QLatin1Char('M')));
    lineHeight_ = metrics.lineSpacing();
    reset();
}

void KeyValueRows::reset()
{
    for (Slot& slot : slots_) {
        slot.index.reset();
        slot.name->hide();
        slot.value->hide();
    }
    estimatedForWidth_ = -1;
    verticalScrollBar()->setValue(0);
    layoutRows();
}

int KeyValueRows::valueWidth() const
{
    return std::max(40, viewport()->width() - 2 * inset - KeyValueList::nameWidth - columnGap);
}

// The monospaced font makes the count of characters a close guess; the
// label's own height replaces it once the row is shown.
int KeyValueRows::estimate(size_t index) const
{
    const NameValue& pair = pairs_[index];
    const int nameLines = std::min(2, linesFor(pair.name, std::max(1, KeyValueList::nameWidth / charWidth_)));
    const int valueLines = linesFor(pair.value, std::max(1, valueWidth() / charWidth_));
    return std::max(nameLines, valueLines) * lineHeight_;
}

void KeyValueRows::estimateAll()
{
    heights_.resize(pairs_.size());
    for (size_t i = 0; i < pairs_.size(); ++i) heights_[i] = estimate(i);
    estimatedForWidth_ = viewport()->width();
}

void KeyValueRows::sumTops()
{
    tops_.resize(heights_.size() + 1);
    int y = 0;
    for (size_t i = 0; i < heights_.size(); ++i) {
        tops_[i] = y;
        y += heights_[i] + (i + 1 < heights_.size() ? rowGap : 0);
    }
    tops_[heights_.size()] = y;
}

int KeyValueRows::rowTop(size_t index) const { return index < tops_.size() ? inset + tops_[index] : 0; }

KeyValueRows::Slot& KeyValueRows::slotFor(size_t index)
{
    for (Slot& slot : slots_)
        if (slot.index == index) return slot;
    // A row coming into view takes labels another row has left.
    auto free = std::find_if(slots_.begin(), slots_.end(), [](const Slot& s) { return !s.index; });
    if (free == slots_.end()) {
        Slot slot;
        slot.name = TrafficTheme::label({}, HalvoraType::Style::monoSmall, TrafficTheme::Role::textSecondary, viewport());
        slot.name->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        slot.name->setTextFormat(Qt::PlainText);
        slot.value = TrafficTheme::label({}, HalvoraType::Style::monoSmall, TrafficTheme::Role::text, viewport());
        slot.value->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        slot.value->setTextFormat(Qt::PlainText);
        slot.value->setWordWrap(true);
        slot.value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        slot.value->installEventFilter(new CleanCopy(slot.value));
        for (QLabel* label : {slot.name, slot.value}) {
            label->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(label, &QWidget::customContextMenuRequested, this,
                    [this, label](const QPoint& at) { showMenu(label, at); });
            TrafficTheme::applyPalette(label);
        }
        slots_.push_back(slot);
        free = slots_.end() - 1;
    }
    free->index = index;
    const NameValue& pair = pairs_[index];
    free->name->setText(twoLines(QString::fromStdString(pair.name), free->name->font(), KeyValueList::nameWidth));
    free->value->setText(breakable(QString::fromStdString(pair.value)));
    return *free;
}

void KeyValueRows::showMenu(QLabel* label, QPoint at)
{
    const auto slot = std::find_if(slots_.begin(), slots_.end(),
                                   [label](const Slot& s) { return s.name == label || s.value == label; });
    if (slot == slots_.end() || !slot->index || *slot->index >= pairs_.size()) return;
    const NameValue pair = pairs_[*slot->index];
    QMenu menu;
    menu.addAction(QStringLiteral("Copy Value"), [pair] { copyToPasteboard(KeyValueList::copyValueText(pair)); });
    menu.addAction(QStringLiteral("Copy “Name: Value”"),
                   [pair] { copyToPasteboard(KeyValueList::copyLineText(pair)); });
    menu.exec(label->mapToGlobal(at));
}

// Binds labels to the rows in view and places them. A shown row's measured
// height may differ from its estimate; the rows below then move, so the
// pass repeats until the rows in view stand still.
void KeyValueRows::layoutRows()
{
    if (laying_) return;
    laying_ = true;
    // The owner's pairs may have changed under a list that was set aside.
    if (estimatedForWidth_ != viewport()->width() || heights_.size() != pairs_.size()) estimateAll();
    const int width = valueWidth();
    const int viewHeight = viewport()->height();
    const auto sumAndRange = [&] {
        sumTops();
        verticalScrollBar()->setPageStep(viewHeight);
        verticalScrollBar()->setSingleStep(lineHeight_ * 2);
        verticalScrollBar()->setRange(0, std::max(0, tops_.back() + 2 * inset - viewHeight));
    };
    size_t first = 0;
    size_t last = 0;
    bool moved = true;
    for (int pass = 0; pass < 6 && moved; ++pass) {
        sumAndRange();
        const int scroll = verticalScrollBar()->value();
        first = static_cast<size_t>(std::max<std::ptrdiff_t>(
            0, std::upper_bound(tops_.begin(), tops_.end() - 1, scroll - inset) - tops_.begin() - 1));
        last = first;
        while (last < pairs_.size() && inset + tops_[last] - scroll < viewHeight) ++last;
        // Rows that left the view give their labels back first.
        for (Slot& slot : slots_)
            if (slot.index && (*slot.index < first || *slot.index >= last)) slot.index.reset();
        moved = false;
        for (size_t i = first; i < last; ++i) {
            Slot& slot = slotFor(i);
            const int height = std::max(slot.name->heightForWidth(KeyValueList::nameWidth),
                                        slot.value->heightForWidth(width));
            if (height > 0 && height != heights_[i]) {
                heights_[i] = height;
                moved = true;
            }
        }
    }
    if (moved) sumAndRange();
    const int scroll = verticalScrollBar()->value();
    for (Slot& slot : slots_) {
        if (!slot.index) {
            slot.name->hide();
            slot.value->hide();
            continue;
        }
        const size_t i = *slot.index;
        const int y = inset + tops_[i] - scroll;
        slot.name->setGeometry(inset, y, KeyValueList::nameWidth, heights_[i]);
        slot.value->setGeometry(inset + KeyValueList::nameWidth + columnGap, y, width, heights_[i]);
        slot.name->show();
        slot.value->show();
    }
    laying_ = false;
}

std::vector<KeyValueList::BuiltRow> KeyValueRows::builtRows() const
{
    std::vector<KeyValueList::BuiltRow> rows;
    for (const Slot& slot : slots_)
        if (slot.index) rows.push_back({*slot.index, slot.name, slot.value});
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.index < b.index; });
    return rows;
}

void KeyValueRows::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    layoutRows();
}

void KeyValueRows::scrollContentsBy(int, int) { layoutRows(); }

bool KeyValueRows::viewportEvent(QEvent* event)
{
    // A label's text or font changed its size: place the rows again.
    if (event->type() == QEvent::LayoutRequest) layoutRows();
    return QAbstractScrollArea::viewportEvent(event);
}

// MARK: List

KeyValueList::KeyValueList(std::vector<NameValue> pairs, std::string empty, QWidget* parent)
    : QWidget(parent), pairs_(std::move(pairs)), empty_(std::move(empty))
{
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    rebuild();
    TrafficTheme::follow(this);
}

// The rows read the pairs: they go first.
KeyValueList::~KeyValueList() { delete rows_; }

void KeyValueList::setPairs(std::vector<NameValue> pairs)
{
    if (pairs == pairs_) return;
    pairs_ = std::move(pairs);
    rebuild();
}

QAbstractScrollArea* KeyValueList::rowsView() const { return rows_; }

std::vector<KeyValueList::BuiltRow> KeyValueList::builtRows() const
{
    return rows_ ? rows_->builtRows() : std::vector<BuiltRow>{};
}

void KeyValueList::rebuild()
{
    if (pairs_.empty()) {
        if (rows_) retire(rows_);
        rows_ = nullptr;
        if (!emptyLabel_) {
            emptyLabel_ = TrafficTheme::label(QString::fromStdString(empty_), HalvoraType::Style::callout,
                                              TrafficTheme::Role::textTertiary, this);
            emptyLabel_->setContentsMargins(inset, inset, inset, inset);
            emptyLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            column_->addWidget(emptyLabel_, 0, Qt::AlignTop | Qt::AlignLeft);
        }
        return;
    }
    if (emptyLabel_) retire(emptyLabel_);
    emptyLabel_ = nullptr;
    if (rows_) {
        rows_->reset();
        return;
    }
    rows_ = new KeyValueRows(pairs_, this);
    column_->addWidget(rows_);
    TrafficTheme::applyPalette(rows_);
}

}  // namespace zentrol
