#pragma once

#include <string>
#include <utility>
#include <vector>

namespace zentrol {

// A JSON value as a body holds it: object members stay in document order
// (duplicate keys included) and numbers keep their source text, so "1.0" and
// "1" stay different.
struct JSONValue {
    enum class Kind { object, array, string, number, boolean, null };
    using Member = std::pair<std::string, JSONValue>;

    Kind kind = Kind::null;
    std::vector<Member> members;     // object
    std::vector<JSONValue> elements; // array
    std::string text;                // string (decoded) or number (source text)
    bool boolValue = false;

    static JSONValue object(std::vector<Member> members);
    static JSONValue array(std::vector<JSONValue> elements);
    static JSONValue string(std::string text);
    static JSONValue number(std::string text);
    static JSONValue boolean(bool value);
    static JSONValue null() { return {}; }

    bool isContainer() const { return kind == Kind::object || kind == Kind::array; }
    // Members of an object, elements of an array; 0 for scalars.
    size_t childCount() const;

    friend bool operator==(const JSONValue&, const JSONValue&) = default;
};

}  // namespace zentrol
