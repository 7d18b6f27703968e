#pragma once

#include "Zentrol/Live/ZentrolNavigation.h"
#include "Zentrol/Live/SectionContext.h"

class QWidget;

namespace zentrol {

// The one place that knows which view shows each section: every section is a
// standalone widget built from the models, so the window only hosts it.
// Null while a section has no view yet; the window shows its title instead.
QWidget* makeSectionView(ZentrolSection section, SectionContext& context, QWidget* parent);

// The process inspector beside the list, shown while the navigation asks for it.
QWidget* makeInspectorView(SectionContext& context, QWidget* parent);

}  // namespace zentrol
