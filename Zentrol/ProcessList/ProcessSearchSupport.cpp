#include "Zentrol/ProcessList/ProcessSearchSupport.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyledItemDelegate>

#include "Zentrol/ProcessList/FilterFactsProvider.h"
#include "Zentrol/Views/HUDTheme.h"
#include "Zentrol/Views/Localized.h"
#include "Zentrol/Views/ViewSymbol.h"
#include "core/process/ProcessFilterQuery.h"
#include "halvora/HalvoraType.h"

namespace zentrol {

namespace {

constexpr int tokenRole = Qt::UserRole;
constexpr int hintRole = Qt::UserRole + 1;

QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// A suggestion: the filter symbol, the word in the monospaced style and its
// hint, two spaces on, in the secondary colour.
class SuggestionDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        const QFontMetrics mono(HalvoraType::spec(HalvoraType::Style::mono).font(1));
        return {360, std::max(24, mono.height() + 8)};
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const HUDTheme theme = HUDTheme::of(option.widget);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRectF r = option.rect;
        painter->fillRect(r, theme.elevated());
        if (option.state & (QStyle::State_Selected | QStyle::State_MouseOver)) {
            QColor fill = theme.accent();
            fill.setAlphaF(0.14f);
            painter->setPen(Qt::NoPen);
            painter->setBrush(fill);
            painter->drawRoundedRect(r.adjusted(3, 1, -3, -1), 5, 5);
        }
        ViewSymbol::paint(*painter, QStringLiteral("line.3.horizontal.decrease.circle"), QRectF(r.left() + 8, r.top(), 16, r.height()),
                          12, theme.textSecondary());
        const QString token = index.data(tokenRole).toString();
        const QString hint = QStringLiteral("  ") + index.data(hintRole).toString();
        const QFont mono = HalvoraType::spec(HalvoraType::Style::mono).font(1);
        const QFont body = HalvoraType::spec(HalvoraType::Style::callout).font(1);
        qreal x = r.left() + 30;
        painter->setFont(mono);
        painter->setPen(theme.text());
        painter->drawText(QRectF(x, r.top(), r.right() - x, r.height()), Qt::AlignVCenter | Qt::AlignLeft, token);
        x += QFontMetricsF(mono).horizontalAdvance(token);
        painter->setFont(body);
        painter->setPen(theme.textSecondary());
        const qreal room = std::max<qreal>(0, r.right() - 8 - x);
        painter->drawText(QRectF(x, r.top(), room, r.height()), Qt::AlignVCenter | Qt::AlignLeft,
                          QFontMetricsF(body).elidedText(hint, Qt::ElideRight, room));
        painter->restore();
    }
};

}  // namespace

ProcessSearchSupport::ProcessSearchSupport(QLineEdit& field, ProcessMonitor& monitor, QObject* parent)
    : QObject(parent), field_(&field), monitor_(monitor), completer_(new QCompleter(this)),
      model_(new QStandardItemModel(this))
{
    for (const auto& [token, hint] : ProcessFilterQuery::hints) {
        auto* item = new QStandardItem(localized(token) + QStringLiteral("  ") + localized(hint));
        item->setData(localized(token), tokenRole);
        item->setData(localized(hint), hintRole);
        item->setData(qs(token), Qt::UserRole + 2);
        model_->appendRow(item);
    }
    completer_->setModel(model_);
    completer_->setWidget(&field);
    completer_->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    completer_->setMaxVisibleItems(15);
    completer_->popup()->setItemDelegate(new SuggestionDelegate(completer_->popup()));
    completer_->popup()->setObjectName(QStringLiteral("searchSuggestions"));
    connect(completer_, qOverload<const QModelIndex&>(&QCompleter::activated), this, [this](const QModelIndex& index) {
        choose(index.data(Qt::UserRole + 2).toString().toStdString());
    });
    connect(&field, &QLineEdit::textChanged, this, &ProcessSearchSupport::textChanged);
    // Only the user's own typing brings the words up; a text set for them
    // (a link, a chosen word) only takes them down when they no longer fit.
    connect(&field, &QLineEdit::textEdited, this, &ProcessSearchSupport::offer);
    field.installEventFilter(this);
    textChanged(field.text());
}

ProcessSearchSupport::~ProcessSearchSupport() { FilterFactsProvider::shared().run({}, monitor_); }

std::vector<std::pair<std::string, std::string>> ProcessSearchSupport::suggestions(const std::string& text)
{
    std::vector<std::pair<std::string, std::string>> out;
    if (!text.empty() && text.back() != ' ') return out;
    for (const auto& [token, hint] : ProcessFilterQuery::hints) out.emplace_back(token, hint);
    return out;
}

void ProcessSearchSupport::choose(const std::string& token)
{
    if (!field_) return;
    field_->setText(QString::fromStdString(ProcessFilterQuery::appendingWord(token, field_->text().toStdString())));
}

bool ProcessSearchSupport::isOffering() const { return completer_->popup()->isVisible(); }

void ProcessSearchSupport::offer()
{
    if (!field_ || !field_->hasFocus() || suggestions(field_->text().toStdString()).empty()) {
        completer_->popup()->hide();
        return;
    }
    // The list is a window of its own: it takes the field's theme.
    const HUDTheme theme = HUDTheme::of(field_);
    QAbstractItemView* popup = completer_->popup();
    QPalette colors = popup->palette();
    colors.setColor(QPalette::Base, theme.elevated());
    colors.setColor(QPalette::Window, theme.elevated());
    colors.setColor(QPalette::Text, theme.text());
    if (colors != popup->palette()) popup->setPalette(colors);
    completer_->setCompletionPrefix(QString());
    completer_->complete(QRect(0, 0, std::max(field_->width(), 360), field_->height()));
}

void ProcessSearchSupport::textChanged(const QString& text)
{
    FilterFactsProvider::shared().run(ProcessFilterQuery(text.toStdString()).needs(), monitor_);
    if (suggestions(text.toStdString()).empty()) completer_->popup()->hide();
}

bool ProcessSearchSupport::eventFilter(QObject* watched, QEvent* event)
{
    // The words come as the user types, or asks with the Down key; never
    // when the field merely takes the focus, as it does again each time its
    // window comes back, where the list would cover the columns.
    // The event type first: while the field is being destroyed it still gets
    // events, and it is no longer a line edit to compare with.
    if (event->type() == QEvent::KeyPress && watched == field_ &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down && !isOffering())
        offer();
    return QObject::eventFilter(watched, event);
}

}  // namespace zentrol
