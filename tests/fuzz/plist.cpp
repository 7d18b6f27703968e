// Property lists, binary and XML: whatever reads, written either way reads
// back equal (a NaN as some NaN), and text the
// writer has to repair is repaired once for good.
#include <cmath>
#include <cstring>

#include "core/common/PlistValue.h"
#include "core/common/Utf8.h"
#include "tests/fuzz/FuzzCheck.h"

using namespace zentrol;

namespace {

bool same(const PlistValue& a, const PlistValue& b, double dateTolerance)
{
    if (a.type() != b.type()) return false;
    switch (a.type()) {
    case PlistValue::Type::real: {
        const double x = *a.asReal();
        const double y = *b.asReal();
        // Neither a NaN's sign nor its payload is part of the value.
        return x == y || (std::isnan(x) && std::isnan(y));
    }
    case PlistValue::Type::date: {
        // XML dates are whole seconds; libplist keeps binary ones as whole
        // microseconds and may lose the last of them on a write.
        const double x = a.asDate()->timeIntervalSince1970();
        const double y = b.asDate()->timeIntervalSince1970();
        return std::memcmp(&x, &y, sizeof x) == 0 || std::fabs(x - y) < dateTolerance;
    }
    case PlistValue::Type::array: {
        const auto& x = *a.asArray();
        const auto& y = *b.asArray();
        if (x.size() != y.size()) return false;
        for (size_t i = 0; i < x.size(); ++i)
            if (!same(x[i], y[i], dateTolerance)) return false;
        return true;
    }
    case PlistValue::Type::dictionary: {
        const auto& x = *a.asDictionary();
        const auto& y = *b.asDictionary();
        if (x.size() != y.size()) return false;
        for (auto i = x.begin(), j = y.begin(); i != x.end(); ++i, ++j)
            if (i->first != j->first || !same(i->second, j->second, dateTolerance)) return false;
        return true;
    }
    default: return a == b;
    }
}

// Whether every string and key is kept as it is by the writer: UTF-8
// without NUL and, in XML, without the control characters XML forbids.
// Other text is written with U+FFFD in place of what cannot be stored, and
// dates out of the library's range are clamped into it.
bool writableAsIs(const PlistValue& value, bool xml)
{
    const auto text = [xml](const std::string& s) {
        if (!Utf8::isValid(s)) return false;
        for (const char32_t c : Utf8::decode(s)) {
            if (c == 0) return false;
            if (xml && ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0xFFFE || c == 0xFFFF)) return false;
        }
        return true;
    };
    switch (value.type()) {
    case PlistValue::Type::string: return text(*value.asString());
    case PlistValue::Type::date: {
        // libplist holds a date as 32-bit seconds from 2001: 1933 to 2069.
        const double seconds = value.asDate()->timeIntervalSinceReferenceDate();
        return seconds > -2147483648.0 && seconds < 2147483647.0;
    }
    case PlistValue::Type::array:
        for (const auto& item : *value.asArray())
            if (!writableAsIs(item, xml)) return false;
        return true;
    case PlistValue::Type::dictionary:
        for (const auto& [key, item] : *value.asDictionary())
            if (!text(key) || !writableAsIs(item, xml)) return false;
        return true;
    default: return true;
    }
}

void checkRoundTrip(const PlistValue& value, bool xml)
{
    const auto write = [xml](const PlistValue& v) { return xml ? v.toXML() : v.toBinary(); };
    const auto once = PlistValue::parse(write(value));
    FUZZ_CHECK(once.has_value());
    const double dateTolerance = xml ? 1 : 1e-5;
    if (writableAsIs(value, xml)) FUZZ_CHECK(same(*once, value, dateTolerance));
    // What was written once is kept as it is from then on.
    const auto twice = PlistValue::parse(write(*once));
    FUZZ_CHECK(twice.has_value());
    FUZZ_CHECK(same(*twice, *once, dateTolerance));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto value = PlistValue::parse(fuzz::text(data, size));
    if (!value) return 0;
    checkRoundTrip(*value, false);
    checkRoundTrip(*value, true);
    return 0;
}
