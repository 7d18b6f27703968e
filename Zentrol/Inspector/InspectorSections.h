#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Zentrol/Inspector/InspectorKit.h"
#include "core/process/AppGrouping.h"
#include "core/process/BrowserBreakdown.h"
#include "core/process/CPUTimeSplit.h"
#include "core/process/ProcessRow.h"

namespace zentrol {

// "CPU time": the total, its clock form and the user and system shares.
class CPUTimeSection : public InspectorSection {
    Q_OBJECT
public:
    explicit CPUTimeSection(const CPUTimeSplit& split, QWidget* parent = nullptr);
    ProportionBar* bar() const { return bar_; }

private:
    ProportionBar* bar_;
};

// The entitlements of a signature, collapsed to one summary line.
class EntitlementsSection : public InspectorSection {
    Q_OBJECT
public:
    explicit EntitlementsSection(const std::vector<std::string>& keys, QWidget* parent = nullptr);
    bool expanded() const { return expanded_; }
    void setExpanded(bool expanded);
    QString summary() const;

private:
    std::vector<std::string> keys_;
    bool expanded_ = false;
    InspectorButton* toggle_;
    QWidget* list_;
};

// The direct children of a process, busiest first; a click selects one.
class ChildrenSection : public InspectorSection {
    Q_OBJECT
public:
    ChildrenSection(const std::vector<ProcessRow>& children, std::function<void(int32_t)> onSelect,
                    QWidget* parent = nullptr);
    int rowCount() const { return rows_; }
    QString moreText() const { return more_; }

private:
    int rows_ = 0;
    QString more_;
};

// One child process: its name and CPU, the whole line clickable.
class ChildRow : public QAbstractButton {
    Q_OBJECT
public:
    ChildRow(const QString& name, const QString& valueText, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    QString value_;
    bool hovered_ = false;
};

// A browser's processes by role, with a stacked bar of their memory.
class BrowserBreakdownSection : public QWidget {
    Q_OBJECT
public:
    using ArgumentsReader = std::function<void(const std::vector<ProcessRow>&,
                                               std::function<void(PidMap<std::vector<std::string>>)>)>;
    BrowserBreakdownSection(AppGroupInfo info, std::function<void(int32_t)> onSelect, ArgumentsReader reader = {},
                            QWidget* parent = nullptr);
    // New member rows; reads their arguments again when the pids changed.
    void setMembers(std::vector<ProcessRow> members);
    bool loaded() const { return loaded_; }
    bool showsSomething() const { return !(isHidden() && testAttribute(Qt::WA_WState_ExplicitShowHide)); }
    const std::optional<BrowserBreakdown>& breakdown() const { return breakdown_; }
    void select(BrowserRole role);

private:
    void rebuild();
    AppGroupInfo info_;
    std::function<void(int32_t)> onSelect_;
    ArgumentsReader reader_;
    std::vector<ProcessRow> members_;
    std::vector<int32_t> loadedPids_;
    PidMap<std::vector<std::string>> arguments_;
    bool loaded_ = false;
    bool loading_ = false;
    std::optional<BrowserBreakdown> breakdown_;
    QVBoxLayout* layout_;
};

}  // namespace zentrol
