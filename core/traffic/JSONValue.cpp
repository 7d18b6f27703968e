#include "core/traffic/JSONValue.h"

namespace zentrol {

JSONValue JSONValue::object(std::vector<Member> members)
{
    JSONValue v;
    v.kind = Kind::object;
    v.members = std::move(members);
    return v;
}

JSONValue JSONValue::array(std::vector<JSONValue> elements)
{
    JSONValue v;
    v.kind = Kind::array;
    v.elements = std::move(elements);
    return v;
}

JSONValue JSONValue::string(std::string text)
{
    JSONValue v;
    v.kind = Kind::string;
    v.text = std::move(text);
    return v;
}

JSONValue JSONValue::number(std::string text)
{
    JSONValue v;
    v.kind = Kind::number;
    v.text = std::move(text);
    return v;
}

JSONValue JSONValue::boolean(bool value)
{
    JSONValue v;
    v.kind = Kind::boolean;
    v.boolValue = value;
    return v;
}

size_t JSONValue::childCount() const
{
    switch (kind) {
    case Kind::object: return members.size();
    case Kind::array: return elements.size();
    default: return 0;
    }
}

}  // namespace zentrol
