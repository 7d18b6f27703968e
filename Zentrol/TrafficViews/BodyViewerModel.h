#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/traffic/BodyKind.h"
#include "core/traffic/HTTPHeaders.h"
#include "core/traffic/JSONTree.h"
#include "core/traffic/JSONValue.h"
#include "core/traffic/NameValue.h"
#include "core/traffic/SharedBytes.h"

namespace zentrol {

// One message body prepared for display. A body is decoded (gzip, deflate)
// once, with the decoder's output cap, when it is set; redraws only read what
// was prepared, and the text and hex forms are built once on first use. A
// new model per flow and side: the viewer's chosen mode lives here too.
class BodyViewerModel {
public:
    enum class Mode { tree, text, hex, image, form };
    static constexpr int64_t textLimit = 2'097'152;
    static constexpr int64_t hexLimit = 65'536;
    static constexpr int64_t treeLimit = 5'000;

    BodyViewerModel() = default;
    // Takes the recorded body and its headers. A call with the same bytes
    // (the same storage and length) and encoding keeps what was prepared.
    void setBody(const SharedBytes& bytes, const HTTPHeaders& headers);

    BodyKind kind() const { return kind_; }
    static std::vector<Mode> modes(BodyKind kind);
    static std::string title(Mode mode);
    std::vector<Mode> offered() const { return modes(kind_); }
    // The picked mode when the body offers it, else the first one offered.
    Mode effectiveMode() const;
    std::optional<Mode> pickedMode() const { return picked_; }
    void pick(Mode mode) { picked_ = mode; }

    std::string_view shown() const { return decoded_ ? std::string_view(*decoded_) : bytes_.view(); }
    bool decoded() const { return decoded_.has_value(); }
    // "1.2 KB (gzip → 4.0 KB)".
    std::string sizeText() const;
    // The Copy button: a non-empty body that is valid UTF-8 as a whole.
    bool canCopy() const;

    const std::string& text();
    const std::vector<std::string>& hexLines();
    // Nothing when the body is not JSON (the tree then shows the text).
    const JSONValue* json();
    std::vector<JSONTreeRow> treeRows();
    std::set<std::string>& expanded() { return expanded_; }
    void toggle(const std::string& id);
    // The form mode's pairs and its empty text.
    std::vector<NameValue> formPairs() const;
    std::string formEmptyText() const;

    // How many times a body was decoded or classified (tests).
    int preparations() const { return preparations_; }

private:
    SharedBytes bytes_;
    std::optional<std::string> encoding_;
    std::optional<std::string> contentType_;
    std::optional<std::string> decoded_;
    BodyKind kind_ = BodyKind::empty;
    std::optional<Mode> picked_;
    std::set<std::string> expanded_;

    std::optional<std::string> text_;
    std::optional<std::vector<std::string>> hex_;
    bool jsonTried_ = false;
    std::unique_ptr<JSONValue> json_;
    int preparations_ = 0;
};

}  // namespace zentrol
