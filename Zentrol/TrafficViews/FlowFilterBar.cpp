#include "Zentrol/TrafficViews/FlowFilterBar.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QShortcut>

#include "Zentrol/TrafficEngine/TrafficInspectorStore.h"
#include "Zentrol/TrafficViews/FlowPresentation.h"
#include "Zentrol/TrafficViews/FlowRowLayout.h"
#include "Zentrol/TrafficViews/SymbolButton.h"
#include "Zentrol/TrafficViews/TrafficTheme.h"

namespace zentrol {

namespace {

using Role = TrafficTheme::Role;

QComboBox* makeMenu(const QString& title, QWidget* parent)
{
    auto* menu = new QComboBox(parent);
    menu->setAccessibleName(title);
    menu->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    menu->setFont(TrafficTheme::font(HalvoraType::Style::subheadline));
    return menu;
}

// Lists "Any …" and the values; selects the filter's value (none when no
// entry carries it).
void fill(QComboBox* menu, const QString& any, const std::vector<std::string>& values,
          const std::optional<std::string>& current)
{
    menu->clear();
    menu->addItem(any);
    for (const auto& value : values) menu->addItem(QString::fromStdString(value), QString::fromStdString(value));
    if (!current) {
        menu->setCurrentIndex(0);
        return;
    }
    menu->setCurrentIndex(menu->findData(QString::fromStdString(*current)));
}

std::optional<std::string> chosen(QComboBox* menu)
{
    const QVariant data = menu->currentData();
    if (!data.isValid()) return std::nullopt;
    return data.toString().toStdString();
}

// The filter bar's leading glyph.
class Glyph : public QWidget {
public:
    explicit Glyph(QWidget* parent) : QWidget(parent) { setFixedSize(18, 18); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        TrafficTheme::paintSymbol(p, "line.3.horizontal.decrease.circle", QRectF(rect()), 13,
                                  TrafficTheme::color(Role::accent, this));
    }
};

}  // namespace

FlowFilterBar::FlowFilterBar(TrafficInspectorStore& store, QWidget* parent) : QWidget(parent), store_(store)
{
    // Wraps onto more lines in a narrow window; the count and the buttons
    // stay at the right end.
    auto* row = new FlowRowLayout(this);
    row->setContentsMargins(14, 6, 14, 6);
    row->setSpacing(8, 6);
    row->setTrailingGap(4);
    row->addWidget(new Glyph(this));
    search_ = new QLineEdit(this);
    search_->setPlaceholderText(QStringLiteral("Filter URL, method, status, app…"));
    search_->setFont(TrafficTheme::font(HalvoraType::Style::callout));
    search_->setMinimumWidth(140);
    search_->setFrame(false);
    search_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    search_->setText(QString::fromStdString(store_.filter().text));
    row->addWidget(search_);
    app_ = makeMenu(QStringLiteral("App"), this);
    domain_ = makeMenu(QStringLiteral("Domain"), this);
    method_ = makeMenu(QStringLiteral("Method"), this);
    status_ = makeMenu(QStringLiteral("Status"), this);
    type_ = makeMenu(QStringLiteral("Type"), this);
    status_->addItem(QStringLiteral("Any status"));
    for (StatusClass value : EnumCases<StatusClass>::all)
        status_->addItem(QString::fromStdString(std::string(title(value))), static_cast<int>(value));
    type_->addItem(QStringLiteral("Any type"));
    for (ContentCategory value : EnumCases<ContentCategory>::all)
        if (value != ContentCategory::none)
            type_->addItem(QString::fromStdString(std::string(title(value))), static_cast<int>(value));
    for (QComboBox* menu : {app_, domain_, method_, status_, type_}) row->addWidget(menu);
    pinned_ = new SymbolButton("pin", {}, this);
    pinned_->setCheckable(true);
    pinned_->setToolTip(QStringLiteral("Pinned only"));
    row->addWidget(pinned_);
    count_ = new QLabel(this);
    QFont countFont = TrafficTheme::font(HalvoraType::Style::subheadline);
    countFont.setFamily(HalvoraType::tabularFamily());
    count_->setFont(countFont);
    TrafficTheme::setRole(count_, Role::textTertiary);
    row->addTrailingWidget(count_);
    clear_ = new SymbolButton("trash", {}, this);
    clear_->setToolTip(QStringLiteral("Clear (pinned requests stay)"));
    clear_->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_K));
    row->addTrailingWidget(clear_);
    export_ = new SymbolButton("square.and.arrow.up", {}, this);
    export_->setToolTip(QStringLiteral("Save the session as a HAR file (nothing is saved otherwise)"));
    row->addTrailingWidget(export_);

    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        FlowFilter filter = store_.filter();
        filter.text = text.toStdString();
        store_.setFilter(filter);
    });
    const auto textMenu = [this](QComboBox* menu, std::optional<std::string> FlowFilter::* field) {
        connect(menu, &QComboBox::activated, this, [this, menu, field] {
            FlowFilter filter = store_.filter();
            filter.*field = chosen(menu);
            store_.setFilter(filter);
        });
    };
    textMenu(app_, &FlowFilter::app);
    textMenu(domain_, &FlowFilter::domain);
    textMenu(method_, &FlowFilter::method);
    connect(status_, &QComboBox::activated, this, [this] {
        FlowFilter filter = store_.filter();
        const QVariant data = status_->currentData();
        filter.statusClass = data.isValid() ? std::optional(static_cast<StatusClass>(data.toInt())) : std::nullopt;
        store_.setFilter(filter);
    });
    connect(type_, &QComboBox::activated, this, [this] {
        FlowFilter filter = store_.filter();
        const QVariant data = type_->currentData();
        filter.category = data.isValid() ? std::optional(static_cast<ContentCategory>(data.toInt())) : std::nullopt;
        store_.setFilter(filter);
    });
    connect(pinned_, &QAbstractButton::toggled, this, [this](bool on) {
        FlowFilter filter = store_.filter();
        filter.pinnedOnly = on;
        store_.setFilter(filter);
    });
    connect(clear_, &QAbstractButton::clicked, this, [this] { store_.clearFlows(); });
    connect(export_, &QAbstractButton::clicked, this, [this] {
        QMenu menu;
        menu.addAction(QStringLiteral("Export Shown as HAR…"), this, &FlowFilterBar::exportShown);
        menu.addAction(QStringLiteral("Export All as HAR…"), this, &FlowFilterBar::exportAll);
        menu.exec(export_->mapToGlobal(QPoint(0, export_->height())));
    });
    connect(&store_, &TrafficInspectorStore::flowsChanged, this, &FlowFilterBar::reload);
    connect(&store_, &TrafficInspectorStore::filterChanged, this, &FlowFilterBar::reload);
    reload();
}

void FlowFilterBar::reload()
{
    loading_ = true;
    const auto flows = store_.flows().flows();
    const FlowFilter& filter = store_.filter();
    const auto facets = FlowFilter::facets(flows);
    fill(app_, QStringLiteral("Any app"), facets.apps, filter.app);
    fill(domain_, QStringLiteral("Any domain"), facets.domains, filter.domain);
    fill(method_, QStringLiteral("Any method"), facets.methods, filter.method);
    status_->setCurrentIndex(filter.statusClass ? status_->findData(static_cast<int>(*filter.statusClass)) : 0);
    type_->setCurrentIndex(filter.category ? type_->findData(static_cast<int>(*filter.category)) : 0);
    if (search_->text().toStdString() != filter.text) search_->setText(QString::fromStdString(filter.text));
    pinned_->setChecked(filter.pinnedOnly);
    const size_t shown = filter.apply(flows).size();
    count_->setText(QString::fromStdString(FlowPresentation::countText(shown, flows.size())));
    loading_ = false;
}

void FlowFilterBar::exportShown() { store_.exportHAR(store_.filter().apply(store_.flows().flows())); }

void FlowFilterBar::exportAll() { store_.exportHAR(store_.flows().flows()); }

}  // namespace zentrol
