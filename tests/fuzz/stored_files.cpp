// Files the app keeps and reads back, which anything of the user's can
// change: the inspector's rules file, the system proxy journal and the
// alert log. Whatever reads writes out in a form that reads back equal, and
// writing that again gives the same bytes.
#include "core/alerts/AlertLog.h"
#include "core/traffic/ProxyRulesFile.h"
#include "core/traffic/SystemProxyJournal.h"
#include "tests/fuzz/FuzzCheck.h"

using namespace zentrol;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const std::string_view text = fuzz::text(data + 1, size - 1);
    switch (data[0] % 3) {
    case 0:
        if (const auto rules = ProxyRulesFile::read(text)) {
            const std::string written = ProxyRulesFile::write(*rules);
            const auto again = ProxyRulesFile::read(written);
            FUZZ_CHECK(again.hasValue());
            FUZZ_CHECK(*again == *rules);
            FUZZ_CHECK(ProxyRulesFile::write(*again) == written);
        }
        break;
    case 1:
        if (const auto journal = SystemProxyJournal::decode(text)) {
            if (const auto written = journal->encoded()) {
                const auto again = SystemProxyJournal::decode(*written);
                FUZZ_CHECK(again.has_value());
                FUZZ_CHECK(*again == *journal);
                FUZZ_CHECK(again->encoded() == written);
            }
        }
        break;
    case 2: {
        const auto entries = AlertLog::decodeLines(text);
        const std::string written = AlertLog::encode(entries);
        const auto again = AlertLog::decodeLines(written);
        FUZZ_CHECK(again.size() <= entries.size());
        FUZZ_CHECK(AlertLog::encode(again) == written);
        break;
    }
    }
    return 0;
}
