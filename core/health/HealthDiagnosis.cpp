#include "core/health/HealthDiagnosis.h"

namespace zentrol {

const HealthDiagnosis& HealthDiagnosis::calm()
{
    static const HealthDiagnosis value{std::nullopt, StatusLevel::normal, "All calm.", std::nullopt};
    return value;
}

}  // namespace zentrol
