#include "Zentrol/TrafficViews/KeyValueList.h"

#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

#include "Zentrol/TrafficViews/TrafficTheme.h"

namespace zentrol {

void copyToPasteboard(const std::string& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(QString::fromStdString(text));
}

namespace {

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

}  // namespace

KeyValueList::KeyValueList(std::vector<NameValue> pairs, std::string empty, QWidget* parent)
    : QWidget(parent), pairs_(std::move(pairs)), empty_(std::move(empty))
{
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

void KeyValueList::setPairs(std::vector<NameValue> pairs)
{
    if (pairs == pairs_) return;
    pairs_ = std::move(pairs);
    rebuild();
}

void KeyValueList::rebuild()
{
    if (scroll_) retire(scroll_);
    if (emptyLabel_) retire(emptyLabel_);
    scroll_ = nullptr;
    emptyLabel_ = nullptr;
    if (pairs_.empty()) {
        emptyLabel_ = TrafficTheme::label(QString::fromStdString(empty_), HalvoraType::Style::callout,
                                          TrafficTheme::Role::textTertiary, this);
        emptyLabel_->setContentsMargins(12, 12, 12, 12);
        emptyLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        column_->addWidget(emptyLabel_, 0, Qt::AlignTop | Qt::AlignLeft);
        return;
    }
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    auto* grid = new QGridLayout(content);
    grid->setContentsMargins(12, 12, 12, 12);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(3);
    const QFont font = TrafficTheme::font(HalvoraType::Style::monoSmall);
    int row = 0;
    for (const NameValue& pair : pairs_) {
        auto* name = TrafficTheme::label(twoLines(QString::fromStdString(pair.name), font, nameWidth),
                                         HalvoraType::Style::monoSmall, TrafficTheme::Role::textSecondary);
        name->setFixedWidth(nameWidth);
        name->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        auto* value = TrafficTheme::label(QString::fromStdString(pair.value), HalvoraType::Style::monoSmall,
                                          TrafficTheme::Role::text);
        value->setWordWrap(true);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        value->setTextFormat(Qt::PlainText);
        name->setTextFormat(Qt::PlainText);
        for (QLabel* label : {name, value}) {
            label->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(label, &QWidget::customContextMenuRequested, label, [label, pair](const QPoint& at) {
                QMenu menu;
                menu.addAction(QStringLiteral("Copy Value"), [pair] { copyToPasteboard(copyValueText(pair)); });
                menu.addAction(QStringLiteral("Copy “Name: Value”"), [pair] { copyToPasteboard(copyLineText(pair)); });
                menu.exec(label->mapToGlobal(at));
            });
        }
        grid->addWidget(name, row, 0, Qt::AlignTop);
        grid->addWidget(value, row, 1, Qt::AlignTop);
        ++row;
    }
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(row, 1);
    scroll_->setWidget(content);
    column_->addWidget(scroll_);
    TrafficTheme::applyPalette(scroll_);
}

}  // namespace zentrol
