#include "Zentrol/Network/NetworkSectionView.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "Zentrol/Live/ProcessMonitor.h"
#include "Zentrol/Live/SectionContext.h"
#include "Zentrol/Network/InterfaceInfoStore.h"
#include "Zentrol/Network/NetworkAppsView.h"
#include "Zentrol/Network/NetworkConnectionsStore.h"
#include "Zentrol/Network/NetworkHostsView.h"
#include "Zentrol/Network/NetworkInterfacesView.h"
#include "Zentrol/Network/NetworkStyle.h"
#include "Zentrol/Network/SortHeader.h"
#include "Zentrol/TrafficEngine/TrafficInspectorStore.h"
#include "halvora/HalvoraLabel.h"
#include "halvora/SoftSegmented.h"
#include "platform/linux/PlistSettingsStore.h"

namespace zentrol {
namespace {

NetworkSectionView::InspectorViewFactory& inspectorViewFactory()
{
    static NetworkSectionView::InspectorViewFactory factory;
    return factory;
}

}  // namespace

void NetworkSectionView::setInspectorViewFactory(InspectorViewFactory factory)
{
    inspectorViewFactory() = std::move(factory);
}

NetworkSectionView::NetworkSectionView(SectionContext& context, QWidget* parent)
    : NetworkSectionView(NetworkConnectionsStore::shared(), InterfaceInfoStore::shared(), &context.monitor,
                         &context.navigation, &context.settings, parent)
{
}

NetworkSectionView::NetworkSectionView(NetworkConnectionsStore& connections, InterfaceInfoStore& interfaces,
                                       ProcessMonitor* monitor, ZentrolNavigation* navigation,
                                       SettingsStore* settings, QWidget* parent)
    : QWidget(parent), connections_(connections), interfaces_(interfaces), monitor_(monitor), settings_(settings)
{
    if (settings_)
        if (const auto raw = settings_->stringValue(tabSetting))
            tab_ = fromRawValue<NetworkTab>(*raw).value_or(NetworkTab::apps);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(14, 10, 14, 10);
    header->setSpacing(12);
    QStringList options;
    for (const NetworkTab t : EnumCases<NetworkTab>::all) options << QString::fromUtf8(rawValue(t).data());
    picker_ = new SoftSegmented(QString::fromUtf8(rawValue(tab_).data()), options, [](const QString& raw) {
        return tabTitle(fromRawValue<NetworkTab>(raw.toStdString()).value_or(NetworkTab::apps));
    });
    picker_->setMaximumWidth(460);
    picker_->setAccessibleName(QStringLiteral("View"));
    header->addWidget(picker_);
    header->addStretch(1);
    badge_ = new RecordingBadge(this);
    header->addWidget(badge_);
    note_ = new HalvoraLabel(QString(), NetworkStyle::font(HalvoraType::Style::footnote), HalvoraLabel::Tone::tertiary,
                             this);
    header->addWidget(note_);
    layout->addLayout(header);

    auto* rule = new QWidget(this);
    rule->setFixedHeight(1);
    rule->setObjectName(QStringLiteral("networkHairline"));
    layout->addWidget(rule);

    stack_ = new QStackedWidget(this);
    apps_ = new NetworkAppsView(connections_, monitor, navigation, settings, stack_);
    hosts_ = new NetworkHostsView(connections_, stack_);
    interfacesView_ = new NetworkInterfacesView(interfaces_, stack_);
    QWidget* inspector = inspectorViewFactory() ? inspectorViewFactory()(stack_) : nullptr;
    if (!inspector) {
        inspector = new QWidget(stack_);
        auto* inspectorLayout = new QVBoxLayout(inspector);
        auto* inspectorNote = new HalvoraLabel(QStringLiteral("Traffic Inspector"),
                                               NetworkStyle::font(HalvoraType::Style::callout),
                                               HalvoraLabel::Tone::secondary, inspector);
        inspectorNote->setAlignment(Qt::AlignCenter);
        inspectorLayout->addWidget(inspectorNote);
    }
    stack_->addWidget(apps_);
    stack_->addWidget(hosts_);
    stack_->addWidget(interfacesView_);
    stack_->addWidget(inspector);
    layout->addWidget(stack_, 1);

    connect(picker_, &SoftSegmented::selectionWritten, this, [this](const QString& raw) {
        if (const auto t = fromRawValue<NetworkTab>(raw.toStdString())) setTab(*t);
    });
    connect(&connections_, &NetworkConnectionsStore::changed, this, [this] { updateHeader(); });
    if (auto* inspectorStore = TrafficInspectorStore::sharedIfCreated())
        connect(inspectorStore, &TrafficInspectorStore::phaseChanged, this, [this] { updateHeader(); });
    stack_->setCurrentIndex(static_cast<int>(tab_));
    updateHeader();
}

NetworkSectionView::~NetworkSectionView()
{
    connections_.stop();
    interfaces_.stop();
}

QString NetworkSectionView::tabTitle(NetworkTab tab)
{
    switch (tab) {
    case NetworkTab::apps: return QStringLiteral("Apps");
    case NetworkTab::hosts: return QStringLiteral("Hosts");
    case NetworkTab::interfaces: return QStringLiteral("Interfaces");
    case NetworkTab::inspector: return QStringLiteral("Traffic Inspector");
    }
    return {};
}

void NetworkSectionView::setTab(NetworkTab tab)
{
    if (tab_ != tab) {
        // A tab left starts afresh when it is chosen again.
        if (tab_ == NetworkTab::apps) apps_->resetState();
        if (tab_ == NetworkTab::hosts) hosts_->resetState();
        tab_ = tab;
        if (settings_) (void)settings_->setString(tabSetting, std::string(rawValue(tab)));
    }
    picker_->setSelection(QString::fromUtf8(rawValue(tab).data()));
    stack_->setCurrentIndex(static_cast<int>(tab_));
    updateLoops();
    updateHeader();
}

std::optional<QString> NetworkSectionView::samplingNote() const
{
    const auto source = connections_.source();
    if (!source || (tab_ != NetworkTab::apps && tab_ != NetworkTab::hosts)) return std::nullopt;
    return QString::fromUtf8(rawValue(*source).data()) + QStringLiteral(" · every ") +
           QString::number(NetworkConnectionsStore::periodSeconds(source)) + QStringLiteral(" s");
}

void NetworkSectionView::updateHeader()
{
    const auto note = samplingNote();
    note_->setVisible(note.has_value());
    if (note) {
        note_->setText(*note);
        const bool lsof = connections_.source() == ConnectionsSource::lsof;
        note_->setToolTip(QStringLiteral("Per-socket data comes from ") +
                          (lsof ? QStringLiteral("/usr/sbin/lsof") : QStringLiteral("/usr/bin/nettop")) +
                          QStringLiteral(", run only while this view is visible. Other users’ (root) sockets aren’t "
                                         "visible without admin rights."));
    }
    const auto* inspector = TrafficInspectorStore::sharedIfCreated();
    badge_->setVisible(inspector && inspector->phase() == TrafficInspectorStore::Phase::running);
}

void NetworkSectionView::updateLoops()
{
    const bool visible = isVisible();
    if (visible && (tab_ == NetworkTab::apps || tab_ == NetworkTab::hosts))
        connections_.start([monitor = monitor_] { return monitor ? monitor->rows() : std::vector<ProcessRow>{}; });
    else
        connections_.stop();
    if (visible && tab_ == NetworkTab::interfaces)
        interfaces_.start();
    else
        interfaces_.stop();
}

void NetworkSectionView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (auto* inspector = TrafficInspectorStore::sharedIfCreated()) inspector->refreshReadiness();
    updateLoops();
}

void NetworkSectionView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    updateLoops();
    // Leaving the section (the window stays up, not minimised) starts the
    // tabs afresh next time.
    if (!event->spontaneous() && window() != this && window()->isVisible()) {
        apps_->resetState();
        hosts_->resetState();
    }
}

void NetworkSectionView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), NetworkStyle::background(this));
    if (auto* rule = findChild<QWidget*>(QStringLiteral("networkHairline")))
        p.fillRect(rule->geometry(), NetworkStyle::stroke(this));
}

}  // namespace zentrol
