#pragma once

#include <QAbstractButton>
#include <QLineEdit>
#include <QWidget>

#include <functional>
#include <vector>

class QHBoxLayout;

namespace zentrol {

class ProcessListState;
class SoftSegmented;
class ZentrolNavigation;

// An icon button of the main window's toolbar; the title is its accessible
// name, the help its tooltip.
class ToolbarButton : public QAbstractButton {
    Q_OBJECT
public:
    ToolbarButton(const QString& symbol, const QString& title, const QString& help, QWidget* parent = nullptr);
    QString symbol() const { return symbol_; }
    void setOn(bool on);
    QSize sizeHint() const override { return {30, 28}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    QString symbol_;
    bool hovered_ = false;
    bool on_ = false;
};

// Icon-only segments, one chosen; each segment has its own tooltip.
class IconSegmented : public QWidget {
    Q_OBJECT
public:
    struct Segment {
        QString value;
        QString symbol;
        QString title;
        QString help;
    };
    IconSegmented(std::vector<Segment> segments, QWidget* parent = nullptr);
    QString selection() const { return selection_; }
    void setSelection(const QString& value);
    // What a click on a segment does.
    void choose(const QString& value);
    QRect segmentRect(int index) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void selectionWritten(const QString& value);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    std::vector<Segment> segments_;
    QString selection_;
};

// The search field of the toolbar, in the process filter language.
class ToolbarSearchField : public QLineEdit {
    Q_OBJECT
public:
    explicit ToolbarSearchField(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {240, 28}; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

// The bar across the top of the detail column: the section's title, the
// scope and view pickers (Processes only), the search field, and the
// Optimize, Command Palette, Export CSV and Inspector buttons.
class MainToolbar : public QWidget {
    Q_OBJECT
public:
    MainToolbar(ZentrolNavigation& navigation, ProcessListState& list, QWidget* parent = nullptr);

    std::function<void()> onOptimize;
    std::function<void()> onExport;

    QLineEdit* searchField() const { return search_; }
    SoftSegmented* scopePicker() const { return scope_; }
    IconSegmented* viewPicker() const { return view_; }
    ToolbarButton* optimizeButton() const { return optimize_; }
    ToolbarButton* paletteButton() const { return palette_; }
    ToolbarButton* exportButton() const { return export_; }
    ToolbarButton* inspectorButton() const { return inspector_; }
    QString subtitle() const;

    // The inspector button: shows Processes first, then flips the inspector.
    void toggleInspector();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void refresh();

    ZentrolNavigation& navigation_;
    ProcessListState& list_;
    QWidget* pickers_;
    SoftSegmented* scope_;
    IconSegmented* view_;
    ToolbarSearchField* search_;
    ToolbarButton* optimize_;
    ToolbarButton* palette_;
    ToolbarButton* export_;
    ToolbarButton* inspector_;
};

}  // namespace zentrol
