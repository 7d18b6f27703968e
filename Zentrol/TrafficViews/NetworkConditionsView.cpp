#include "Zentrol/TrafficViews/NetworkConditionsView.h"

#include <QButtonGroup>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

#include "Zentrol/TrafficEngine/TrafficInspectorStore.h"
#include "Zentrol/TrafficViews/TrafficTheme.h"

namespace zentrol {

using Role = TrafficTheme::Role;

std::optional<std::string> NetworkConditionsView::detailLine(ThrottlePreset preset, NetworkUnit unit)
{
    const auto p = profile(preset);
    if (!p) return std::nullopt;
    return "↓ " + DisplayUnits::rateText(p->downBytesPerSec, unit) + "  ↑ " +
           DisplayUnits::rateText(p->upBytesPerSec, unit) + "  +" +
           std::to_string(static_cast<int64_t>(std::llround(p->latency * 1000))) + " ms per connection";
}

NetworkConditionsView::NetworkConditionsView(TrafficInspectorStore& store, QWidget* parent)
    : QWidget(parent), store_(store)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    group_ = new QButtonGroup(this);
    group_->setExclusive(true);
    for (ThrottlePreset preset : EnumCases<ThrottlePreset>::all) {
        if (preset == ThrottlePreset::custom) continue;
        auto* option = new QRadioButton(QString::fromStdString(std::string(title(preset))), this);
        option->setFont(TrafficTheme::font(HalvoraType::Style::body));
        group_->addButton(option, static_cast<int>(preset));
        column->addWidget(option);
    }
    connect(group_, &QButtonGroup::idClicked, this, [this](int id) { choose(static_cast<ThrottlePreset>(id)); });
    detail_ = TrafficTheme::label({}, HalvoraType::Style::mono, Role::text, this);
    column->addWidget(detail_);
    auto* note = TrafficTheme::label(QStringLiteral("Applies to traffic through the Traffic Inspector only (including "
                                                    "tunnelled HTTPS), shared across all its connections."),
                                     HalvoraType::Style::callout, Role::textSecondary, this);
    note->setWordWrap(true);
    column->addWidget(note);
    column->addStretch(1);
    connect(&store_, &TrafficInspectorStore::throttleChanged, this, &NetworkConditionsView::refresh);
    refresh();
}

void NetworkConditionsView::choose(ThrottlePreset preset) { store_.setThrottle(preset); }

void NetworkConditionsView::refresh()
{
    const ThrottlePreset preset = store_.throttle();
    if (QAbstractButton* button = group_->button(static_cast<int>(preset))) {
        button->setChecked(true);
    } else if (QAbstractButton* checked = group_->checkedButton()) {
        group_->setExclusive(false);
        checked->setChecked(false);
        group_->setExclusive(true);
    }
    const auto line = detailLine(preset, DisplayUnits::current().network);
    detail_->setVisible(line.has_value());
    detail_->setText(QString::fromStdString(line.value_or("")));
}

}  // namespace zentrol
