#include "Zentrol/TrafficViews/InspectorToolsView.h"

#include <QAbstractSpinBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include "Zentrol/TrafficEngine/TrafficInspectorStore.h"
#include "Zentrol/TrafficViews/CertificateGuideView.h"
#include "Zentrol/TrafficViews/NetworkConditionsView.h"
#include "Zentrol/TrafficViews/RuleListViews.h"
#include "Zentrol/TrafficViews/TrafficTheme.h"
#include "halvora/HalvoraButton.h"
#include "halvora/SoftSegmented.h"

namespace zentrol {

namespace {

class Separator : public QWidget {
public:
    explicit Separator(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(rect(), TrafficTheme::color(TrafficTheme::Role::stroke, this));
    }
};

QString titleText(InspectorToolsView::Tab tab) { return QString::fromUtf8(InspectorToolsView::title(tab).data()); }

}  // namespace

std::string_view InspectorToolsView::rawValue(Tab tab)
{
    switch (tab) {
    case Tab::sslProxying: return "sslProxying";
    case Tab::certificate: return "certificate";
    case Tab::mapLocal: return "mapLocal";
    case Tab::mapRemote: return "mapRemote";
    case Tab::breakpoints: return "breakpoints";
    case Tab::access: return "access";
    case Tab::conditions: return "conditions";
    }
    return "sslProxying";
}

std::optional<InspectorToolsView::Tab> InspectorToolsView::tab(std::string_view raw)
{
    for (Tab t : allTabs)
        if (rawValue(t) == raw) return t;
    return std::nullopt;
}

std::string_view InspectorToolsView::title(Tab tab)
{
    switch (tab) {
    case Tab::sslProxying: return "SSL Proxying";
    case Tab::certificate: return "Certificate";
    case Tab::mapLocal: return "Map Local";
    case Tab::mapRemote: return "Map Remote";
    case Tab::breakpoints: return "Breakpoints";
    case Tab::access: return "Block / Allow";
    case Tab::conditions: return "Network Conditions";
    }
    return "SSL Proxying";
}

InspectorToolsView::InspectorToolsView(TrafficInspectorStore& store, Tab tab, QWidget* parent)
    : QDialog(parent), store_(store), tab_(tab)
{
    setWindowTitle(QStringLiteral("Inspector Tools"));
    setMinimumSize(680, 520);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(12, 12, 12, 12);
    QStringList titles;
    for (Tab t : allTabs) titles << titleText(t);
    picker_ = new SoftSegmented(titleText(tab_), titles, {}, this);
    picker_->setAccessibleName(QStringLiteral("Tool"));
    connect(picker_, &SoftSegmented::selectionWritten, this, [this](const QString& value) {
        for (Tab t : allTabs)
            if (titleText(t) == value) setTab(t);
    });
    header->addWidget(picker_);
    header->addStretch(1);
    auto* done = new HalvoraButton(QStringLiteral("Done"), HalvoraButton::Kind::prominent);
    connect(done, &QAbstractButton::clicked, this, &QDialog::accept);
    header->addWidget(done);
    column->addLayout(header);
    // Wide enough for every segment and Done side by side.
    setMinimumWidth(std::max(680, picker_->sizeHint().width() + done->sizeHint().width() + 24 + 24));
    column->addWidget(new Separator(this));
    auto* holder = new QWidget(this);
    area_ = new QVBoxLayout(holder);
    area_->setContentsMargins(14, 14, 14, 14);
    column->addWidget(holder, 1);
    TrafficTheme::follow(this);
    setTab(tab_);
}

void InspectorToolsView::keyPressEvent(QKeyEvent* event)
{
    // Return closes the sheet unless a field is taking it.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && !qobject_cast<QLineEdit*>(focusWidget()) && !qobject_cast<QAbstractSpinBox*>(focusWidget())) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void InspectorToolsView::setTab(Tab tab)
{
    const bool changed = tab != tab_;
    tab_ = tab;
    picker_->setSelection(titleText(tab));
    if (content_) {
        area_->removeWidget(content_);
        retire(content_);
    }
    switch (tab) {
    case Tab::sslProxying: content_ = new SSLProxyingListView(store_); break;
    case Tab::certificate: content_ = new CertificateGuideView(store_); break;
    case Tab::mapLocal: content_ = new MapLocalListView(store_); break;
    case Tab::mapRemote: content_ = new MapRemoteListView(store_); break;
    case Tab::breakpoints: content_ = new BreakpointListView(store_); break;
    case Tab::access: content_ = new AccessListView(store_); break;
    case Tab::conditions: content_ = new NetworkConditionsView(store_); break;
    }
    area_->addWidget(content_);
    TrafficTheme::applyPalette(content_);
    if (changed) emit tabChanged(tab);
}

}  // namespace zentrol
