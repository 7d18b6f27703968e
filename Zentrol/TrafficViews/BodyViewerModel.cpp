#include "Zentrol/TrafficViews/BodyViewerModel.h"

#include <algorithm>

#include "core/common/Utf8.h"
#include "core/system/ZentrolFormat.h"
#include "core/traffic/ContentDecoding.h"
#include "core/traffic/FormBody.h"
#include "core/traffic/HexDump.h"
#include "core/traffic/JSONParser.h"

namespace zentrol {

void BodyViewerModel::setBody(const SharedBytes& bytes, const HTTPHeaders& headers)
{
    auto encoding = headers.firstValue("Content-Encoding");
    auto contentType = headers.firstValue("Content-Type");
    const bool same = bytes.size() == bytes_.size() && (bytes.empty() || bytes.sharesStorageWith(bytes_)) &&
                      encoding == encoding_ && contentType == contentType_ && preparations_ > 0;
    if (same) return;
    bytes_ = bytes;
    encoding_ = std::move(encoding);
    contentType_ = std::move(contentType);
    decoded_.reset();
    if (encoding_ && !bytes_.empty())
        if (auto body = ContentDecoding::decode(bytes_.view(), *encoding_, ContentDecoding::maxDecodedBytes))
            decoded_ = std::move(body->bytes);
    kind_ = classifyBody(contentType_ ? std::optional<std::string_view>(*contentType_) : std::nullopt, shown());
    text_.reset();
    hex_.reset();
    jsonTried_ = false;
    json_.reset();
    ++preparations_;
}

std::vector<BodyViewerModel::Mode> BodyViewerModel::modes(BodyKind kind)
{
    switch (kind) {
    case BodyKind::empty: return {Mode::hex};
    case BodyKind::json: return {Mode::tree, Mode::text, Mode::hex};
    case BodyKind::text: return {Mode::text, Mode::hex};
    case BodyKind::image: return {Mode::image, Mode::hex};
    case BodyKind::form:
    case BodyKind::multipart: return {Mode::form, Mode::text, Mode::hex};
    case BodyKind::binary: return {Mode::hex};
    }
    return {Mode::hex};
}

std::string BodyViewerModel::title(Mode mode)
{
    switch (mode) {
    case Mode::tree: return "Tree";
    case Mode::text: return "Text";
    case Mode::hex: return "Hex";
    case Mode::image: return "Image";
    case Mode::form: return "Form";
    }
    return "Hex";
}

BodyViewerModel::Mode BodyViewerModel::effectiveMode() const
{
    const auto offered = modes(kind_);
    if (picked_ && std::find(offered.begin(), offered.end(), *picked_) != offered.end()) return *picked_;
    return offered.front();
}

std::string BodyViewerModel::sizeText() const
{
    std::string text = ZentrolFormat::bytes(static_cast<uint64_t>(bytes_.size()));
    if (decoded_)
        text += " (" + encoding_.value_or("") + " → " + ZentrolFormat::bytes(static_cast<uint64_t>(decoded_->size())) +
                ")";
    return text;
}

bool BodyViewerModel::canCopy() const { return !shown().empty() && Utf8::isValid(shown()); }

const JSONValue* BodyViewerModel::json()
{
    if (!jsonTried_) {
        jsonTried_ = true;
        if (kind_ == BodyKind::json || kind_ == BodyKind::text) {
            auto parsed = JSONParser::parse(shown());
            if (parsed) json_ = std::make_unique<JSONValue>(std::move(*parsed));
        }
    }
    return json_.get();
}

const std::string& BodyViewerModel::text()
{
    if (!text_) {
        const std::string_view body = shown();
        if (const JSONValue* value = json()) {
            text_ = JSONTree::prettyText(*value, 0);
        } else {
            const size_t count = std::min<size_t>(body.size(), textLimit);
            text_ = Utf8::sanitized(body.substr(0, count));
            if (body.size() > static_cast<size_t>(textLimit)) *text_ += "\n… truncated for display";
        }
    }
    return *text_;
}

const std::vector<std::string>& BodyViewerModel::hexLines()
{
    if (!hex_) hex_ = HexDump::lines(shown(), hexLimit);
    return *hex_;
}

std::vector<JSONTreeRow> BodyViewerModel::treeRows()
{
    const JSONValue* value = json();
    if (!value) return {};
    return JSONTree::rows(*value, expanded_, treeLimit);
}

void BodyViewerModel::toggle(const std::string& id)
{
    if (!expanded_.erase(id)) expanded_.insert(id);
}

std::vector<NameValue> BodyViewerModel::formPairs() const
{
    const auto boundary = FormBody::boundary(contentType_ ? std::optional<std::string_view>(*contentType_)
                                                          : std::nullopt);
    if (!boundary) return FormBody::parse(shown());
    std::vector<NameValue> pairs;
    for (const auto& part : FormBody::multipartParts(shown(), *boundary)) {
        NameValue pair;
        pair.name = part.name.value_or("(unnamed)");
        if (!part.filename && Utf8::isValid(part.body))
            pair.value = part.body;
        else
            pair.value = part.filename.value_or("file") + " · " + part.contentType.value_or("binary") + " · " +
                         ZentrolFormat::bytes(static_cast<uint64_t>(part.body.size()));
        pairs.push_back(std::move(pair));
    }
    return pairs;
}

std::string BodyViewerModel::formEmptyText() const
{
    const bool multipart =
        FormBody::boundary(contentType_ ? std::optional<std::string_view>(*contentType_) : std::nullopt).has_value();
    return multipart ? "No parts" : "No fields";
}

}  // namespace zentrol
