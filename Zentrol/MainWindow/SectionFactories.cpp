#include "Zentrol/MainWindow/SectionFactories.h"

#include "Zentrol/Alerts/OptimizeFlowView.h"
#include "Zentrol/DevServices/LaunchAgentsView.h"
#include "Zentrol/DevServices/PortsView.h"
#include "Zentrol/DevServices/ProjectsView.h"
#include "Zentrol/Inspector/InspectorView.h"
#include "Zentrol/Network/NetworkSectionView.h"
#include "Zentrol/Overview/OverviewView.h"
#include "Zentrol/ProcessList/ProcessesSection.h"
#include "Zentrol/Timeline/TimelineSectionView.h"

namespace zentrol {

QWidget* makeSectionView(ZentrolSection section, SectionContext& context, QWidget* parent)
{
    switch (section) {
    case ZentrolSection::overview: return new OverviewView(context, parent);
    case ZentrolSection::processes: return new ProcessesSection(context, parent);
    case ZentrolSection::timeline: return new TimelineSectionView(context, parent);
    case ZentrolSection::ports: return new PortsView(context, parent);
    case ZentrolSection::projects: return new ProjectsView(context, parent);
    case ZentrolSection::launchAgents: return new LaunchAgentsView(context, parent);
    case ZentrolSection::network: return new NetworkSectionView(context, parent);
    case ZentrolSection::optimize: return context.optimize ? new OptimizeSectionView(context, parent) : nullptr;
    }
    return nullptr;
}

QWidget* makeInspectorView(SectionContext& context, QWidget* parent)
{
    return new InspectorView(context, parent);
}

}  // namespace zentrol
