#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/common/Date.h"

namespace zentrol {

// One property-list value. Boolean, integer, real, string, data and date stay
// distinct types, as the settings domain and launchd property lists keep them.
class PlistValue {
public:
    enum class Type { boolean, integer, real, string, data, date, array, dictionary };
    struct Data {
        std::string bytes;
        friend bool operator==(const Data&, const Data&) = default;
    };
    using Array = std::vector<PlistValue>;
    using Dictionary = std::map<std::string, PlistValue>;

    PlistValue() : value_(Dictionary{}) {}
    static PlistValue boolean(bool v) { return PlistValue(Storage(std::in_place_index<0>, v)); }
    static PlistValue integer(int64_t v) { return PlistValue(Storage(std::in_place_index<1>, v)); }
    static PlistValue real(double v) { return PlistValue(Storage(std::in_place_index<2>, v)); }
    static PlistValue string(std::string v) { return PlistValue(Storage(std::in_place_index<3>, std::move(v))); }
    static PlistValue data(std::string bytes) { return PlistValue(Storage(std::in_place_index<4>, Data{std::move(bytes)})); }
    static PlistValue date(Date v) { return PlistValue(Storage(std::in_place_index<5>, v)); }
    static PlistValue array(Array v) { return PlistValue(Storage(std::in_place_index<6>, std::move(v))); }
    static PlistValue dictionary(Dictionary v) { return PlistValue(Storage(std::in_place_index<7>, std::move(v))); }

    Type type() const { return static_cast<Type>(value_.index()); }

    // Each accessor answers only for its own type: an integer is never a Bool.
    std::optional<bool> asBool() const;
    std::optional<int64_t> asInteger() const;
    std::optional<double> asReal() const;
    const std::string* asString() const;
    const std::string* asData() const;
    std::optional<Date> asDate() const;
    const Array* asArray() const;
    const Dictionary* asDictionary() const;

    // Member of a dictionary, or null.
    const PlistValue* find(std::string_view key) const;

    friend bool operator==(const PlistValue& a, const PlistValue& b) { return a.value_ == b.value_; }

    // Reads an XML or binary property list; absent when the bytes are neither.
    static std::optional<PlistValue> parse(std::string_view bytes);
    std::string toBinary() const;
    std::string toXML() const;

private:
    using Storage = std::variant<bool, int64_t, double, std::string, Data, Date, Array, Dictionary>;
    explicit PlistValue(Storage v) : value_(std::move(v)) {}
    Storage value_;
};

}  // namespace zentrol
