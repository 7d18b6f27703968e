#pragma once

#include <string>
#include <utility>
#include <vector>

namespace zentrol {

// What the inspector copies as text or saves as CSV. Values pass through the
// secret redactor on the way out; names are ours and are not redacted.
struct InspectorReport {
    struct Field {
        std::string name;
        std::string value;
        friend bool operator==(const Field&, const Field&) = default;
    };

    std::string title;
    std::vector<Field> fields;  // in display order; names may repeat

    // The title, then "name: value" per field, each line ended by a line feed.
    std::string text() const;
    // "Field,Value", then one guarded and escaped row per field, CR LF ended.
    std::string csv() const;

    friend bool operator==(const InspectorReport&, const InspectorReport&) = default;
};

}  // namespace zentrol
