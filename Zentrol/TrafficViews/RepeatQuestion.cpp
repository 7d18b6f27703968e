#include "Zentrol/TrafficViews/RepeatQuestion.h"

#include "Zentrol/TrafficEngine/TrafficInspectorStore.h"
#include "Zentrol/Views/SignalConfirmation.h"
#include "core/traffic/RequestBodyNotes.h"

namespace zentrol {

QPointer<ConfirmationAlert> RepeatQuestion::repeat(TrafficInspectorStore& store, const ProxyFlow& flow,
                                                   QWidget* parent)
{
    const auto send = [&store, target = flow.target, request = flow.request, body = flow.requestBody] {
        store.repeatRequest(target, request, body.str());
    };
    const std::vector<std::string> notes = RequestBodyNotes::forRepeat(flow);
    if (notes.empty()) {
        send();
        return nullptr;
    }
    QString message;
    for (const auto& note : notes) message += (message.isEmpty() ? "" : " ") + QString::fromStdString(note);
    // The store outlives every view, so the answer may come after the view
    // that asked has gone.
    auto* alert = new ConfirmationAlert(QString::fromUtf8(title), message,
                                        {{QStringLiteral("Cancel"), false, {}}, {QStringLiteral("Repeat"), false, send}},
                                        parent);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    if (parent) alert->setWindowModality(Qt::WindowModal);
    alert->open();
    return alert;
}

}  // namespace zentrol
