#pragma once

#include <QObject>

#include <string_view>

#include "core/process/ProcessColumnLayout.h"
#include "core/process/ProcessViewMode.h"

namespace zentrol {

class SettingsStore;

// The process list's metric columns: which, in which order, and how wide in
// each view mode. Loaded once from "zentrol.list.columns", saved after every
// edit (a resize only when its drag ends). The header, the list and its
// cells all read one store. GUI thread only.
class ProcessColumnStore : public QObject {
    Q_OBJECT
public:
    explicit ProcessColumnStore(SettingsStore& settings, QObject* parent = nullptr);

    // The app's one store, made from `settings` on first use. Asked with
    // other settings (another app object of the same process), it reads and
    // writes those from then on.
    static ProcessColumnStore& shared(SettingsStore& settings);

    const ProcessColumnLayout& layout() const { return layout_; }
    void setLayout(ProcessColumnLayout layout);
    ProcessViewMode mode() const { return mode_; }
    void setMode(ProcessViewMode mode);
    static std::string_view modeKey(ProcessViewMode mode) { return rawValue(mode); }

    double width(ProcessColumnID column) const { return layout_.width(column, modeKey(mode_)); }
    void setWidth(double width, ProcessColumnID column, bool persist);
    void moveColumn(ProcessColumnID column, ProcessColumnID onto);
    void moveColumn(ProcessColumnID column, int64_t offset);
    void hideColumn(ProcessColumnID column);
    void setColumn(ProcessColumnID column, bool visible);
    void resetColumns();
    void persistLayout();

signals:
    // The layout or the mode changed.
    void changed();

private:
    template <class Edit>
    void edit(Edit&& change);

    SettingsStore* settings_;
    ProcessColumnLayout layout_;
    ProcessViewMode mode_ = ProcessViewMode::flat;
};

}  // namespace zentrol
