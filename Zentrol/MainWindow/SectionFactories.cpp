#include "Zentrol/MainWindow/SectionFactories.h"

#include "Zentrol/Alerts/OptimizeFlowView.h"
#include "Zentrol/DevServices/LaunchAgentsView.h"
#include "Zentrol/DevServices/PortsView.h"
#include "Zentrol/DevServices/ProjectsView.h"
#include "Zentrol/Network/NetworkSectionView.h"

namespace zentrol {

QWidget* makeSectionView(ZentrolSection section, SectionContext& context, QWidget* parent)
{
    (void)context;
    (void)parent;
    switch (section) {
    case ZentrolSection::overview: return nullptr;
    case ZentrolSection::processes: return nullptr;
    case ZentrolSection::timeline: return nullptr;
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
    (void)context;
    (void)parent;
    return nullptr;
}

}  // namespace zentrol
