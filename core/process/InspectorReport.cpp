#include "core/process/InspectorReport.h"

#include "core/process/ProcessCSV.h"
#include "core/process/SecretRedactor.h"

namespace zentrol {

std::string InspectorReport::text() const
{
    std::string out = title + "\n";
    for (const auto& field : fields) out += field.name + ": " + SecretRedactor::redact(field.value) + "\n";
    return out;
}

std::string InspectorReport::csv() const
{
    const auto cell = [](std::string_view text) { return ProcessCSV::escapeField(ProcessCSV::neutralizeFormula(text)); };
    std::string out = "Field,Value\r\n";
    for (const auto& field : fields)
        out += cell(field.name) + "," + cell(SecretRedactor::redact(field.value)) + "\r\n";
    return out;
}

}  // namespace zentrol
