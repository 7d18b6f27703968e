#include "core/traffic/HTTPHeaders.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "core/common/UnicodeText.h"

namespace zentrol {

std::string_view HTTPHeaders::trimmedUnicodePiece(std::string_view piece)
{
    return UnicodeText::trimmingHorizontalSpace(piece);
}

std::optional<std::string> HTTPHeaders::firstValue(std::string_view name) const
{
    if (const std::string* value = first(name)) return *value;
    return std::nullopt;
}

const std::string* HTTPHeaders::first(std::string_view name) const
{
    for (const auto& field : fields)
        if (namesEqual(field.name, name)) return &field.value;
    return nullptr;
}

std::vector<std::string> HTTPHeaders::values(std::string_view name) const
{
    std::vector<std::string> out;
    for (const auto& field : fields)
        if (namesEqual(field.name, name)) out.push_back(field.value);
    return out;
}

namespace {

// Whether the piece lower-cased is `lower`; ASCII is compared in place.
bool pieceIs(std::string_view piece, std::string_view lower)
{
    if (!UnicodeText::isAscii(piece)) return UnicodeText::lowercased(piece) == lower;
    return HTTPHeaders::namesEqual(piece, lower);
}

}  // namespace

bool HTTPHeaders::tokensName(std::string_view name, std::string_view fieldName) const
{
    bool found = false;
    forEachPiece(name, [&](std::string_view piece) {
        found = UnicodeText::isAscii(piece) ? namesEqual(piece, fieldName)
                                            : namesEqual(UnicodeText::lowercased(piece), fieldName);
        return !found;
    });
    return found;
}

std::vector<std::string> HTTPHeaders::tokens(std::string_view name) const
{
    std::vector<std::string> out;
    forEachPiece(name, [&](std::string_view piece) {
        out.push_back(UnicodeText::lowercased(piece));
        return true;
    });
    return out;
}

bool HTTPHeaders::hasToken(std::string_view name, std::string_view lowerToken) const
{
    bool found = false;
    forEachPiece(name, [&](std::string_view piece) {
        found = pieceIs(piece, lowerToken);
        return !found;
    });
    return found;
}

bool HTTPHeaders::lastTokenIs(std::string_view name, std::string_view lowerToken) const
{
    std::string_view last;
    forEachPiece(name, [&](std::string_view piece) {
        last = piece;
        return true;
    });
    return !last.empty() && pieceIs(last, lowerToken);
}

int64_t HTTPHeaders::byteCount() const
{
    int64_t total = 0;
    for (const auto& field : fields) total += static_cast<int64_t>(field.name.size() + field.value.size() + 4);
    return total;
}

void HTTPHeaders::add(std::string name, std::string value) { fields.push_back({std::move(name), std::move(value)}); }

void HTTPHeaders::set(std::string_view name, std::string value)
{
    auto first = std::find_if(fields.begin(), fields.end(), [&](const Field& f) { return namesEqual(f.name, name); });
    if (first == fields.end()) {
        fields.push_back({std::string(name), std::move(value)});
        return;
    }
    first->value = std::move(value);
    fields.erase(std::remove_if(first + 1, fields.end(), [&](const Field& f) { return namesEqual(f.name, name); }),
                 fields.end());
}

void HTTPHeaders::remove(std::string_view name)
{
    fields.erase(std::remove_if(fields.begin(), fields.end(), [&](const Field& f) { return namesEqual(f.name, name); }),
                 fields.end());
}

void to_json(nlohmann::json& json, const HTTPHeaders& headers)
{
    auto list = nlohmann::json::array();
    for (const auto& field : headers.fields) list.push_back({{"name", field.name}, {"value", field.value}});
    json = {{"fields", std::move(list)}};
}

}  // namespace zentrol
