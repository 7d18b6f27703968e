#include "platform/sim/Appcast.h"

#include <expat.h>

#include <charconv>
#include <cstring>
#include <limits>
#include <optional>

namespace zentrol {

namespace {

constexpr char separator = '\x01';

struct State {
    XML_Parser parser = nullptr;
    std::vector<UpdateItem> items;
    std::optional<UpdateItem> item;
    std::string text;
    std::string error;
    int depthInItem = 0;
};

std::string local(const char* name, bool* ours)
{
    const char* cut = std::strchr(name, separator);
    if (!cut) {
        *ours = false;
        return name;
    }
    *ours = std::string_view(name, static_cast<size_t>(cut - name)) == Appcast::namespaceURI;
    return cut + 1;
}

void XMLCALL start(void* data, const XML_Char* name, const XML_Char** attributes)
{
    auto& s = *static_cast<State*>(data);
    bool ours = false;
    const std::string element = local(name, &ours);
    s.text.clear();
    if (!ours && element == "item") {
        s.item = UpdateItem{};
        return;
    }
    if (!s.item || ours || element != "enclosure") return;
    for (const XML_Char** a = attributes; a && *a; a += 2) {
        bool attributeOurs = false;
        const std::string key = local(a[0], &attributeOurs);
        const std::string value = a[1];
        if (!attributeOurs && key == "url") {
            s.item->archiveURL = value;
        } else if (!attributeOurs && key == "length") {
            uint64_t length = 0;
            const auto r = std::from_chars(value.data(), value.data() + value.size(), length);
            if (r.ec == std::errc() && r.ptr == value.data() + value.size()) s.item->archiveLength = length;
        } else if (attributeOurs && key == "edSignature") {
            s.item->edSignature = value;
        } else if (attributeOurs && key == "version" && s.item->version.empty()) {
            s.item->version = value;
        } else if (attributeOurs && key == "shortVersionString" && s.item->displayVersion.empty()) {
            s.item->displayVersion = value;
        }
    }
}

void XMLCALL end(void* data, const XML_Char* name)
{
    auto& s = *static_cast<State*>(data);
    bool ours = false;
    const std::string element = local(name, &ours);
    if (!s.item) return;
    if (!ours && element == "item") {
        UpdateItem done = std::move(*s.item);
        s.item.reset();
        if (done.displayVersion.empty()) done.displayVersion = done.version;
        if (!done.version.empty() && !done.archiveURL.empty()) s.items.push_back(std::move(done));
    } else if (!ours && element == "title") {
        s.item->title = s.text;
    } else if (ours && element == "version") {
        s.item->version = s.text;
    } else if (ours && element == "shortVersionString") {
        s.item->displayVersion = s.text;
    } else if (ours && element == "releaseNotesLink") {
        s.item->releaseNotesURL = s.text;
    }
    s.text.clear();
}

void XMLCALL characters(void* data, const XML_Char* chars, int length)
{
    auto& s = *static_cast<State*>(data);
    if (s.item) s.text.append(chars, static_cast<size_t>(length));
}

void XMLCALL doctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int)
{
    auto& s = *static_cast<State*>(data);
    s.error = "The update feed declares a document type, which isn’t allowed.";
    XML_StopParser(s.parser, XML_FALSE);
}

std::string trimmed(std::string_view v)
{
    const auto first = v.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = v.find_last_not_of(" \t\r\n");
    return std::string(v.substr(first, last - first + 1));
}

// The next run of digits or of other characters, dots skipped.
std::string_view nextPart(std::string_view& v)
{
    while (!v.empty() && (v.front() == '.' || v.front() == '-' || v.front() == ' ')) v.remove_prefix(1);
    if (v.empty()) return {};
    const bool digits = v.front() >= '0' && v.front() <= '9';
    size_t n = 0;
    while (n < v.size() && v[n] != '.' && v[n] != '-' && v[n] != ' ' && ((v[n] >= '0' && v[n] <= '9') == digits)) ++n;
    const std::string_view part = v.substr(0, n);
    v.remove_prefix(n);
    return part;
}

}  // namespace

Expected<std::vector<UpdateItem>, std::string> Appcast::parse(std::string_view document)
{
    if (document.size() > static_cast<size_t>(std::numeric_limits<int>::max()))
        return Unexpected{std::string("The update feed is too large.")};
    State s;
    s.parser = XML_ParserCreateNS(nullptr, separator);
    if (!s.parser) return Unexpected{std::string("The update feed couldn’t be read.")};
    XML_SetUserData(s.parser, &s);
    XML_SetElementHandler(s.parser, start, end);
    XML_SetCharacterDataHandler(s.parser, characters);
    XML_SetStartDoctypeDeclHandler(s.parser, doctype);
    const XML_Status status = XML_Parse(s.parser, document.data(), static_cast<int>(document.size()), XML_TRUE);
    std::string problem;
    if (status != XML_STATUS_OK && s.error.empty())
        problem = std::string("The update feed isn’t valid XML: ") + XML_ErrorString(XML_GetErrorCode(s.parser)) + ".";
    XML_ParserFree(s.parser);
    if (!s.error.empty()) return Unexpected{s.error};
    if (!problem.empty()) return Unexpected{problem};
    for (UpdateItem& item : s.items) {
        item.version = trimmed(item.version);
        item.displayVersion = trimmed(item.displayVersion);
        item.archiveURL = trimmed(item.archiveURL);
        item.title = trimmed(item.title);
        if (item.releaseNotesURL) item.releaseNotesURL = trimmed(*item.releaseNotesURL);
    }
    return s.items;
}

int Appcast::compareVersions(std::string_view a, std::string_view b)
{
    for (;;) {
        const std::string_view x = nextPart(a);
        const std::string_view y = nextPart(b);
        if (x.empty() && y.empty()) return 0;
        const bool xNumber = x.empty() || (x.front() >= '0' && x.front() <= '9');
        const bool yNumber = y.empty() || (y.front() >= '0' && y.front() <= '9');
        if (xNumber && yNumber) {
            // Compare digit strings by value without overflow: strip leading zeros, then length, then bytes.
            auto strip = [](std::string_view d) {
                while (d.size() > 1 && d.front() == '0') d.remove_prefix(1);
                return d.empty() ? std::string_view("0") : d;
            };
            const std::string_view p = strip(x), q = strip(y);
            if (p.size() != q.size()) return p.size() < q.size() ? -1 : 1;
            if (const int c = p.compare(q); c != 0) return c < 0 ? -1 : 1;
            continue;
        }
        // A number ranks above text ("2.0" after "2.0b1" is not modelled; text compares by bytes).
        if (xNumber != yNumber) return xNumber ? 1 : -1;
        if (const int c = x.compare(y); c != 0) return c < 0 ? -1 : 1;
    }
}

const UpdateItem* Appcast::best(const std::vector<UpdateItem>& items, std::string_view currentVersion,
                                std::string_view skippedVersion)
{
    const UpdateItem* chosen = nullptr;
    for (const UpdateItem& item : items) {
        if (compareVersions(item.version, currentVersion) <= 0) continue;
        if (!skippedVersion.empty() && compareVersions(item.version, skippedVersion) == 0) continue;
        if (!chosen || compareVersions(item.version, chosen->version) > 0) chosen = &item;
    }
    return chosen;
}

}  // namespace zentrol
