#pragma once

#include <optional>
#include <string>

#include "core/common/Expected.h"
#include "core/traffic/ProxyFlow.h"
#include "core/traffic/ProxyMachineIO.h"

namespace zentrol {

// What the breakpoint editor holds for one paused flow: the head and body as
// editable text, and the resolution that Continue sends.
//
// The body goes out as recorded unless the user changed its text, so a
// binary body is never rewritten through text; a body that is not UTF-8 is
// shown read-only for the same reason. An edited body gets a Content-Length
// that matches it.
class BreakpointEditorModel {
public:
    BreakpointEditorModel(ProxyFlow flow, BreakpointPhase phase);

    BreakpointPhase phase() const { return phase_; }
    // Reloads both texts from the flow (each time the editor is shown).
    void loadTexts();
    std::string headText;
    std::string bodyText;
    // The body is not UTF-8: shown with replacement characters, not editable.
    bool bodyReadOnly() const { return bodyReadOnly_; }
    bool bodyEdited() const { return !bodyReadOnly_ && bodyText != loadedBody_; }

    // The resolution Continue hands the store, or the sentence shown under
    // the editors.
    Expected<proxy::BreakpointResolution, std::string> continueResolution() const;
    static proxy::BreakpointResolution abortResolution() { return proxy::Abort{}; }

    std::string title() const;
    std::string headLabel() const;

private:
    const SharedBytes* recordedBody() const;
    ProxyFlow flow_;
    BreakpointPhase phase_;
    std::string loadedBody_;
    bool bodyReadOnly_ = false;
};

}  // namespace zentrol
