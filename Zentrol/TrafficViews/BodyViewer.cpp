#include "Zentrol/TrafficViews/BodyViewer.h"

#include <QAbstractScrollArea>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>

#include "Zentrol/TrafficViews/KeyValueList.h"
#include "Zentrol/TrafficViews/TrafficTheme.h"
#include "halvora/HalvoraButton.h"
#include "halvora/HalvoraThemeColor.h"
#include "halvora/SoftSegmented.h"

namespace zentrol {

using Mode = BodyViewerModel::Mode;
using Role = TrafficTheme::Role;

// The JSON tree: painted rows, a click opens or closes a container, each
// row's menu copies its path.
class JSONTreeView : public QAbstractScrollArea {
public:
    static constexpr int rowHeight = 18;
    explicit JSONTreeView(QWidget* parent) : QAbstractScrollArea(parent)
    {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    void setModel(BodyViewerModel* model)
    {
        model_ = model;
        reload();
    }
    void reload()
    {
        rows_ = model_ ? model_->treeRows() : std::vector<JSONTreeRow>{};
        const int content = static_cast<int>(rows_.size()) * (rowHeight + 1) + 24;
        verticalScrollBar()->setRange(0, std::max(0, content - viewport()->height()));
        verticalScrollBar()->setPageStep(viewport()->height());
        viewport()->update();
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QAbstractScrollArea::resizeEvent(event);
        reload();
    }
    void scrollContentsBy(int, int) override { viewport()->update(); }
    std::optional<size_t> rowAt(QPoint point) const
    {
        const int y = point.y() + verticalScrollBar()->value() - 12;
        if (y < 0) return std::nullopt;
        const auto row = static_cast<size_t>(y / (rowHeight + 1));
        return row < rows_.size() ? std::optional(row) : std::nullopt;
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        const auto row = rowAt(event->position().toPoint());
        if (!row || !model_) return;
        const JSONTreeRow& r = rows_[*row];
        if (r.isContainer && r.childCount > 0) {
            model_->toggle(r.id);
            reload();
        }
    }
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        const auto row = rowAt(viewport()->mapFrom(this, event->pos()));
        if (!row) return;
        QMenu menu;
        const std::string id = rows_[*row].id;
        menu.addAction(QStringLiteral("Copy Path"), [id] { copyToPasteboard(id); });
        menu.exec(event->globalPos());
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(viewport());
        p.fillRect(viewport()->rect(), TrafficTheme::color(Role::surface, this));
        const QFont font = TrafficTheme::font(HalvoraType::Style::monoSmall);
        const QFontMetrics metrics(font);
        p.setFont(font);
        const QColor accent = HalvoraThemeColor::accentText(this);
        const QColor text = TrafficTheme::color(Role::text, this);
        const QColor tertiary = TrafficTheme::color(Role::textTertiary, this);
        const int first = std::max(0, (verticalScrollBar()->value() - 12) / (rowHeight + 1));
        for (size_t i = static_cast<size_t>(first); i < rows_.size(); ++i) {
            const int y = 12 + static_cast<int>(i) * (rowHeight + 1) - verticalScrollBar()->value();
            if (y > viewport()->height()) break;
            const JSONTreeRow& row = rows_[i];
            int x = 12 + static_cast<int>(row.depth) * 14;
            if (row.isContainer && row.childCount > 0) {
                const bool open = row.id == "$" || (model_ && model_->expanded().contains(row.id));
                TrafficTheme::paintSymbol(p, open ? "chevron.down" : "chevron.right", QRectF(x, y, 10, rowHeight), 7,
                                          tertiary);
            }
            x += 14;
            const QString key = QString::fromStdString(row.key);
            p.setPen(accent);
            p.drawText(QRect(x, y, viewport()->width() - x, rowHeight), Qt::AlignLeft | Qt::AlignVCenter, key);
            x += metrics.horizontalAdvance(key) + 4;
            p.setPen(row.isContainer ? tertiary : text);
            const QString preview = metrics.elidedText(QString::fromStdString(row.preview), Qt::ElideRight,
                                                       std::max(0, viewport()->width() - x - 12));
            p.drawText(QRect(x, y, viewport()->width() - x, rowHeight), Qt::AlignLeft | Qt::AlignVCenter, preview);
        }
    }

private:
    BodyViewerModel* model_ = nullptr;
    std::vector<JSONTreeRow> rows_;
};

BodyViewer::BodyViewer(QWidget* parent) : QWidget(parent), model_(std::make_unique<BodyViewerModel>())
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    bar_ = new QWidget(this);
    auto* row = new QHBoxLayout(bar_);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(8);
    sizeLabel_ = TrafficTheme::label({}, HalvoraType::Style::footnote, Role::textTertiary, bar_);
    copy_ = new HalvoraButton(QStringLiteral("Copy"), HalvoraButton::Kind::quiet, bar_);
    connect(copy_, &QAbstractButton::clicked, this, [this] { copyToPasteboard(std::string(model_->shown())); });
    row->addWidget(sizeLabel_);
    row->addStretch(1);
    row->addWidget(copy_);
    column->addWidget(bar_);

    auto* pages = new QWidget(this);
    stack_ = new QStackedLayout(pages);
    message_ = TrafficTheme::label({}, HalvoraType::Style::callout, Role::textTertiary);
    message_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    message_->setContentsMargins(12, 12, 12, 12);
    text_ = new QPlainTextEdit;
    text_->setReadOnly(true);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setFrameShape(QFrame::NoFrame);
    text_->setFont(TrafficTheme::font(HalvoraType::Style::monoSmall));
    text_->document()->setDocumentMargin(12);
    tree_ = new JSONTreeView(nullptr);
    auto* imageScroll = new QScrollArea;
    imageScroll->setFrameShape(QFrame::NoFrame);
    image_ = new QLabel;
    image_->setContentsMargins(12, 12, 12, 12);
    imageScroll->setWidget(image_);
    imagePage_ = imageScroll;
    formPage_ = new QWidget;
    auto* formColumn = new QVBoxLayout(formPage_);
    formColumn->setContentsMargins(0, 0, 0, 0);
    form_ = new KeyValueList({}, "No fields", formPage_);
    formColumn->addWidget(form_);
    for (QWidget* page : {static_cast<QWidget*>(message_), static_cast<QWidget*>(text_),
                          static_cast<QWidget*>(tree_), imagePage_, formPage_})
        stack_->addWidget(page);
    column->addWidget(pages, 1);
}

void BodyViewer::setBody(const std::string& identity, const SharedBytes& bytes, const HTTPHeaders& headers)
{
    if (identity != identity_) {
        identity_ = identity;
        model_ = std::make_unique<BodyViewerModel>();
        tree_->setModel(nullptr);
    }
    const int before = model_->preparations();
    model_->setBody(bytes, headers);
    if (model_->preparations() != before || !picker_) refresh();
}

void BodyViewer::pick(Mode mode)
{
    model_->pick(mode);
    refresh();
}

QString BodyViewer::displayedText() const { return stack_->currentWidget() == text_ ? text_->toPlainText() : QString(); }

void BodyViewer::refresh()
{
    // The picker: only when two or more modes are offered.
    const auto offered = model_->offered();
    QStringList options;
    for (Mode mode : offered) options << QString::fromStdString(BodyViewerModel::title(mode));
    const QString current = QString::fromStdString(BodyViewerModel::title(model_->effectiveMode()));
    if (picker_ && picker_->options() != options) {
        retire(picker_);
        picker_ = nullptr;
    }
    if (!picker_ && offered.size() >= 2) {
        picker_ = new SoftSegmented(current, options, {}, bar_);
        static_cast<QHBoxLayout*>(bar_->layout())->insertWidget(0, picker_);
        connect(picker_, &SoftSegmented::selectionWritten, this, [this](const QString& value) {
            for (Mode mode : model_->offered())
                if (QString::fromStdString(BodyViewerModel::title(mode)) == value) pick(mode);
        });
    }
    if (picker_) picker_->setSelection(current);
    sizeLabel_->setText(QString::fromStdString(model_->sizeText()));
    copy_->setVisible(model_->canCopy());

    if (model_->kind() == BodyKind::empty) {
        message_->setText(QStringLiteral("No body"));
        stack_->setCurrentWidget(message_);
        return;
    }
    Mode mode = model_->effectiveMode();
    if (mode == Mode::tree && !model_->json()) mode = Mode::text;
    switch (mode) {
    case Mode::tree:
        tree_->setModel(model_.get());
        stack_->setCurrentWidget(tree_);
        break;
    case Mode::text:
        text_->setPlainText(QString::fromStdString(model_->text()));
        stack_->setCurrentWidget(text_);
        break;
    case Mode::hex: {
        QString joined;
        for (const auto& line : model_->hexLines()) {
            if (!joined.isEmpty()) joined += '\n';
            joined += QString::fromStdString(line);
        }
        text_->setPlainText(joined);
        stack_->setCurrentWidget(text_);
        break;
    }
    case Mode::image: {
        const std::string_view shown = model_->shown();
        QPixmap pixmap;
        if (pixmap.loadFromData(reinterpret_cast<const uchar*>(shown.data()), static_cast<uint>(shown.size()))) {
            image_->setPixmap(pixmap);
            image_->adjustSize();
            stack_->setCurrentWidget(imagePage_);
        } else {
            message_->setText(QStringLiteral("Not a readable image"));
            stack_->setCurrentWidget(message_);
        }
        break;
    }
    case Mode::form: {
        auto* fresh = new KeyValueList(model_->formPairs(), model_->formEmptyText(), formPage_);
        delete formPage_->layout()->replaceWidget(form_, fresh);
        retire(form_);
        form_ = fresh;
        TrafficTheme::applyPalette(form_);
        stack_->setCurrentWidget(formPage_);
        break;
    }
    }
    TrafficTheme::applyPalette(this);
}

}  // namespace zentrol
