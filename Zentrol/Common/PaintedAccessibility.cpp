#include "Zentrol/Common/PaintedAccessibility.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QWidget>

namespace zentrol {
namespace {

std::vector<PaintedElement> elementsOf(const QWidget* widget)
{
    const auto* painted = dynamic_cast<const PaintedElements*>(widget);
    return painted ? painted->paintedElements() : std::vector<PaintedElement>{};
}

// One painted element, found again by its index each time it is asked, so a
// view that redraws never leaves a stale element behind.
class PaintedElementAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    PaintedElementAccessible(QWidget* view, int index) : view_(view), index_(index) {}

    bool isValid() const override { return view_ && index_ < static_cast<int>(elementsOf(view_).size()); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return view_ ? QAccessible::queryAccessibleInterface(view_) : nullptr; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override
    {
        const auto e = element();
        if (!e) return {};
        if (t == QAccessible::Name) return e->name;
        if (t == QAccessible::Description) return e->description;
        if (t == QAccessible::Value) return e->value;
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        const auto e = element();
        if (!e || !view_) return {};
        return QRect(view_->mapToGlobal(e->rect.topLeft()), e->rect.size());
    }
    QAccessible::Role role() const override
    {
        const auto e = element();
        return e ? e->role : QAccessible::NoRole;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.invisible = !view_ || !view_->isVisible();
        s.disabled = !view_ || !view_->isEnabled();
        if (const auto e = element(); e && e->selected) s.selectable = s.selected = true;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }

    QStringList actionNames() const override
    {
        const auto e = element();
        return e && e->press ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString& name) override
    {
        if (name != pressAction()) return;
        if (const auto e = element(); e && e->press) e->press();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    std::optional<PaintedElement> element() const
    {
        if (!view_) return std::nullopt;
        auto all = elementsOf(view_);
        if (index_ >= static_cast<int>(all.size())) return std::nullopt;
        return std::move(all[static_cast<size_t>(index_)]);
    }

    QPointer<QWidget> view_;
    int index_;
};

// The view itself: its child widgets first, then what it paints.
class PaintedViewAccessible : public QAccessibleWidget {
public:
    explicit PaintedViewAccessible(QWidget* view) : QAccessibleWidget(view, QAccessible::Grouping) {}
    ~PaintedViewAccessible() override
    {
        for (const QAccessible::Id id : ids_) QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return widgetChildren() + static_cast<int>(elementsOf(widget()).size()); }

    QAccessibleInterface* child(int index) const override
    {
        const int widgets = widgetChildren();
        if (index < widgets) return QAccessibleWidget::child(index);
        const int painted = index - widgets;
        if (painted >= static_cast<int>(elementsOf(widget()).size())) return nullptr;
        while (static_cast<int>(ids_.size()) <= painted)
            ids_.push_back(QAccessible::registerAccessibleInterface(
                new PaintedElementAccessible(widget(), static_cast<int>(ids_.size()))));
        return QAccessible::accessibleInterface(ids_[static_cast<size_t>(painted)]);
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (size_t i = 0; i < ids_.size(); ++i)
            if (QAccessible::accessibleInterface(ids_[i]) == child) return widgetChildren() + static_cast<int>(i);
        return QAccessibleWidget::indexOfChild(child);
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QPoint local = widget()->mapFromGlobal(QPoint(x, y));
        const auto all = elementsOf(widget());
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i].rect.contains(local)) return child(widgetChildren() + static_cast<int>(i));
        return QAccessibleWidget::childAt(x, y);
    }

private:
    int widgetChildren() const { return QAccessibleWidget::childCount(); }

    mutable std::vector<QAccessible::Id> ids_;
};

QAccessibleInterface* paintedFactory(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget || !dynamic_cast<PaintedElements*>(widget)) return nullptr;
    return new PaintedViewAccessible(widget);
}

}  // namespace

PaintedElements::PaintedElements()
{
    static const bool installed = (QAccessible::installFactory(&paintedFactory), true);
    (void)installed;
}

std::vector<QAccessibleInterface*> paintedAccessibleChildren(QWidget* view)
{
    std::vector<QAccessibleInterface*> out;
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(view);
    if (!iface) return out;
    const size_t painted = elementsOf(view).size();
    const int count = iface->childCount();
    for (int i = count - static_cast<int>(painted); i < count; ++i)
        if (QAccessibleInterface* c = iface->child(i)) out.push_back(c);
    return out;
}

}  // namespace zentrol
