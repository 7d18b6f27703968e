// The traffic inspector's readers of header values and bodies that come off
// the wire: Set-Cookie, form and multipart bodies, query strings, and the
// request text a user pastes to compose. None may fail loudly, and what they
// cut out of their input never outgrows it (beyond U+FFFD for bad UTF-8).
#include "core/traffic/ComposeRequest.h"
#include "core/traffic/CookieParser.h"
#include "core/traffic/FormBody.h"
#include "core/traffic/QueryParams.h"
#include "tests/fuzz/FuzzCheck.h"

using namespace zentrol;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const std::string_view text = fuzz::text(data + 1, size - 1);
    switch (data[0] % 5) {
    case 0:
        if (const auto cookie = CookieParser::parseSetCookie(text)) {
            FUZZ_CHECK(cookie->name.size() + cookie->value.size() <= text.size());
            FUZZ_CHECK(CookieParser::parseSetCookie(text) == cookie);
        }
        break;
    case 1:
        // Invalid UTF-8 is read as U+FFFD: three bytes for one at most.
        for (const auto& field : FormBody::parse(text)) FUZZ_CHECK(field.name.size() <= 3 * text.size());
        break;
    case 2: {
        // A Content-Type line, then the body.
        const size_t cut = text.find('\n');
        const std::string_view type = cut == std::string_view::npos ? text : text.substr(0, cut);
        const std::string_view body = cut == std::string_view::npos ? std::string_view() : text.substr(cut + 1);
        const auto boundary = FormBody::boundary(type);
        for (const auto& part : FormBody::multipartParts(body, boundary.value_or("b")))
            FUZZ_CHECK(part.body.size() <= body.size());
        (void)FormBody::parameter("name", type);
        break;
    }
    case 3:
        (void)QueryParams::parse(text);
        if (const auto decoded = QueryParams::percentDecoded(text)) FUZZ_CHECK(decoded->size() <= text.size());
        FUZZ_CHECK(QueryParams::decodedComponent(text).size() <= 3 * text.size());
        break;
    case 4:
        if (const auto composed = ComposeRequest::parse(text)) FUZZ_CHECK(!composed->request.method.empty());
        break;
    }
    return 0;
}
