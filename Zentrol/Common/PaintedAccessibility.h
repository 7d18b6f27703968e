#pragma once

#include <QAccessible>
#include <QRect>
#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace zentrol {

// One thing a view paints that assistive technology should find: a combined
// row, a figure, or a button drawn without a widget of its own.
struct PaintedElement {
    QRect rect;  // in the view's coordinates
    QAccessible::Role role = QAccessible::StaticText;
    QString name;
    QString description;
    std::function<void()> press;  // buttons only
    bool selected = false;        // a list line the user selected
    QString value;                 // a state it reads out, such as "Expanded"
};

// A painted view lists what it draws; the accessibility tree then shows each
// element as a child of the view, after the view's own child widgets.
class PaintedElements {
public:
    PaintedElements();
    virtual ~PaintedElements() = default;
    virtual std::vector<PaintedElement> paintedElements() const = 0;
};

// The painted children as the accessibility tree sees them (for tests and
// for views that hand them on).
std::vector<QAccessibleInterface*> paintedAccessibleChildren(QWidget* view);

}  // namespace zentrol
