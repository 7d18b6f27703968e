#pragma once

#include <QPointer>

#include "core/traffic/ProxyFlow.h"

class QWidget;

namespace zentrol {

class ConfirmationAlert;
class TrafficInspectorStore;

// Repeat of a recorded flow, as the list's menu and the detail offer it. A
// body that can go again as it went is sent at once; a body cut short or
// kept only in part is first said, with what Repeat would send of it, in a
// question over `parent`: only Repeat there sends it.
struct RepeatQuestion {
    static constexpr const char* title = "Repeat this request without its whole body?";
    // The question it opened, if any.
    static QPointer<ConfirmationAlert> repeat(TrafficInspectorStore& store, const ProxyFlow& flow, QWidget* parent);
};

}  // namespace zentrol
