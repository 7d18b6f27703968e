#include "platform/tools/ShellScriptStatement.h"


#include "core/common/AsciiText.h"

namespace zentrol {
namespace {

class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    void skipSpace()
    {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' ||
                                       text_[pos_] == '\r'))
            ++pos_;
    }

    bool atEnd()
    {
        skipSpace();
        return pos_ == text_.size();
    }

    // The words in order, each a whole word in any letter case.
    bool keywords(std::initializer_list<std::string_view> words)
    {
        const size_t start = pos_;
        for (const auto word : words) {
            skipSpace();
            const size_t end = pos_ + word.size();
            const bool matches = end <= text_.size() && AsciiText::lowercased(text_.substr(pos_, word.size())) == word;
            if (!matches || (end < text_.size() && isWordCharacter(text_[end]))) {
                pos_ = start;
                return false;
            }
            pos_ += word.size();
        }
        return true;
    }

    std::optional<std::string> stringLiteral()
    {
        skipSpace();
        if (pos_ >= text_.size() || text_[pos_] != '"') return std::nullopt;
        std::string value;
        for (size_t k = pos_ + 1; k < text_.size(); ++k) {
            const char c = text_[k];
            if (c == '"') {
                pos_ = k + 1;
                return value;
            }
            if (c != '\\') {
                value.push_back(c);
                continue;
            }
            if (++k == text_.size()) return std::nullopt;
            switch (text_[k]) {
            case '"': value.push_back('"'); break;
            case '\\': value.push_back('\\'); break;
            case 'n': value.push_back('\n'); break;
            case 't': value.push_back('\t'); break;
            case 'r': value.push_back('\r'); break;
            default: return std::nullopt;
            }
        }
        return std::nullopt;
    }

private:
    static bool isWordCharacter(char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    }

    std::string_view text_;
    size_t pos_ = 0;
};

}  // namespace

std::optional<ShellScriptStatement> ShellScriptStatement::parse(std::string_view script)
{
    Reader reader(script);
    if (!reader.keywords({"do", "shell", "script"})) return std::nullopt;
    auto line = reader.stringLiteral();
    if (!line) return std::nullopt;
    ShellScriptStatement statement{std::move(*line), std::nullopt, false, true};
    while (!reader.atEnd()) {
        if (!statement.prompt && reader.keywords({"with", "prompt"})) {
            statement.prompt = reader.stringLiteral();
            if (!statement.prompt) return std::nullopt;
        } else if (!statement.administratorPrivileges && reader.keywords({"with", "administrator", "privileges"})) {
            statement.administratorPrivileges = true;
        } else if (statement.alteringLineEndings && reader.keywords({"without", "altering", "line", "endings"})) {
            statement.alteringLineEndings = false;
        } else {
            return std::nullopt;
        }
    }
    return statement;
}

}  // namespace zentrol
