#include "core/traffic/ZentrolCertificatePolicy.h"

#include <fmt/format.h>

#include "core/common/AsciiText.h"
#include "core/common/UnicodeText.h"

namespace zentrol {

CertificateName ZentrolCertificatePolicy::caName(std::string_view hostName, Date date)
{
    const std::string label = hostName.empty() ? "this Mac" : UnicodeText::characterPrefix(hostName, hostNameCharacters);
    const UTCDateFields utc = date.utcFields();
    const std::string day = fmt::format("{:04d}-{:02d}-{:02d}", utc.year, utc.month, utc.day);
    return CertificateName{"Zentrol Local Debugging CA (" + label + ", " + day + ")", std::string(organization),
                           std::string(organizationalUnit)};
}

std::vector<std::string> ZentrolCertificatePolicy::leafHosts(std::string_view host)
{
    if (host.find('*') != std::string_view::npos) return {};
    return {AsciiText::lowercased(host)};
}

bool ZentrolCertificatePolicy::needsRenewal(Date notAfter, Date now) { return notAfter - now < renewalMargin; }

}  // namespace zentrol
