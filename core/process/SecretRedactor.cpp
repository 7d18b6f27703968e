#include "core/process/SecretRedactor.h"

#include <algorithm>
#include <functional>
#include <optional>

#include <pcre2.h>

#include "core/common/AsciiText.h"

namespace zentrol {
namespace {

// The patterns are fixed, but what they read is not: each one is written so
// that a long argument costs linear time (possessive runs, and a lookbehind so
// a run of name characters is tried from its start only), and a match that
// still hits the engine's limits fails closed.
constexpr uint32_t matchLimit = 10'000'000;
constexpr uint32_t depthLimit = 10'000;

// Name-value pairs: a run of name characters and "=", then a value up to the
// next separator, or a quoted value (to its closing quote, or to the end when
// there is none). The value is matched apart, and only after a sensitive
// name: a value may hold further pairs (a=b=c=…), and reading it to its end
// after each of them would cost quadratic time.
constexpr const char* pairPattern = R"re((?<![A-Za-z0-9_.\-])([A-Za-z0-9_.\-]*+)(=))re";
constexpr const char* pairValuePattern = R"re("[^"]*+"?|'[^']*+'?|[^\s&;,'"]++)re";

// JSON pairs: "name": "value".
constexpr const char* jsonPairPattern = R"re((?s)"([A-Za-z0-9_.\-]++)"(\s*+:\s*+)("(?:[^"\\]++|\\.)*+"?))re";

// Credentials in URLs: scheme://user:password@. A scheme starts at the first
// letter of its run of scheme characters, as a left-to-right scan finds it.
constexpr const char* urlPattern =
    R"re((?<![A-Za-z0-9+.\-])[0-9+.\-]*+\K([A-Za-z][A-Za-z0-9+.\-]*+://[^/\s:@]++):([^@\s/]++)@)re";

// Authorization values of 8 or more characters.
constexpr const char* authorizationPattern = R"re((?i)\b(bearer|basic)(\s+)([A-Za-z0-9._~+/=\-]{8,}))re";

// Token shapes, by their vendors' fixed prefixes:
//   GitHub tokens: ghp_, gho_, ghu_, ghs_, ghr_ and 20 or more letters or digits;
//   GitHub fine-grained tokens: github_pat_ and 20 or more letters, digits or "_";
//   Slack tokens: xoxb-, xoxa-, xoxp-, xoxr-, xoxs- and 10 or more letters, digits or "-";
//   AWS access key ids: AKIA and 16 capitals or digits;
//   OpenAI-style secret keys: sk- and 20 or more letters, digits, "_" or "-";
//   JSON Web Tokens: three dot-joined segments of 10 or more, the first
//   starting eyJ (Base64 of the opening {").
constexpr const char* tokenPattern =
    R"re(\b(?:gh[pousr]_[A-Za-z0-9]{20,}|github_pat_[A-Za-z0-9_]{20,}|xox[baprs]-[A-Za-z0-9\-]{10,})re"
    R"re(|AKIA[A-Z0-9]{16}|sk-[A-Za-z0-9_\-]{20,})re"
    R"re(|eyJ[A-Za-z0-9_\-]{7,}\.[A-Za-z0-9_\-]{10,}\.[A-Za-z0-9_\-]{10,}))re";

class Pattern {
public:
    // `options` adds to the compile options (PCRE2_ANCHORED: matches only
    // where asked, as compiled code, which stays fast on long texts).
    explicit Pattern(const char* source, uint32_t options = 0)
    {
        int error = 0;
        PCRE2_SIZE offset = 0;
        code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source), PCRE2_ZERO_TERMINATED,
                              PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF | options, &error, &offset, nullptr);
        if (!code_) return;
        // Interpreted, never compiled to machine code: the app runs only
        // code from its files, which the helper asks of whoever it answers.
        context_ = pcre2_match_context_create(nullptr);
        pcre2_set_match_limit(context_, matchLimit);
        pcre2_set_depth_limit(context_, depthLimit);
    }
    ~Pattern()
    {
        pcre2_match_context_free(context_);
        pcre2_code_free(code_);
    }
    Pattern(const Pattern&) = delete;
    Pattern& operator=(const Pattern&) = delete;

    // One match: the offsets of the whole match and of each group (npos when
    // the group took no part).
    struct Match {
        std::string_view text;
        const PCRE2_SIZE* ovector;
        int groups;
        size_t start() const { return ovector[0]; }
        size_t end() const { return ovector[1]; }
        size_t groupStart(int i) const { return i < groups ? ovector[2 * i] : PCRE2_UNSET; }
        size_t groupEnd(int i) const { return i < groups ? ovector[2 * i + 1] : PCRE2_UNSET; }
        std::string_view group(int i) const
        {
            if (groupStart(i) == PCRE2_UNSET) return {};
            return text.substr(groupStart(i), groupEnd(i) - groupStart(i));
        }
    };

    // For an anchored pattern, the length of the match at `offset`: 0 when
    // there is none, absent when the engine gave up.
    std::optional<size_t> anchoredLength(std::string_view text, size_t offset) const
    {
        if (!code_) return 0;
        pcre2_match_data* data = pcre2_match_data_create_from_pattern(code_, nullptr);
        if (!data) return std::nullopt;
        const int rc = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), offset, 0,
                                   data, context_);
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
        std::optional<size_t> length;
        // Past malformed UTF-8 the engine may start later than asked.
        if (rc == PCRE2_ERROR_NOMATCH || (rc >= 0 && ovector[0] != offset)) length = 0;
        else if (rc >= 0) length = ovector[1] - offset;
        pcre2_match_data_free(data);
        return length;
    }

    // Calls `replace` for each match, left to right; it appends what stands
    // for text[start, r) and returns r, where the scan goes on (the match's
    // end, or earlier to look at part of it again). Text between matches is
    // copied. Absent when the engine gave up; unchanged when the pattern
    // could not be compiled.
    std::optional<std::string> replaceAll(std::string_view text,
                                          const std::function<size_t(const Match&, std::string&)>& replace) const
    {
        if (!code_) return std::string(text);
        pcre2_match_data* data = pcre2_match_data_create_from_pattern(code_, nullptr);
        if (!data) return std::nullopt;
        std::string out;
        out.reserve(text.size());
        size_t position = 0;
        std::optional<std::string> result;
        while (true) {
            const int rc = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), position, 0,
                                       data, context_);
            if (rc == PCRE2_ERROR_NOMATCH) {
                out.append(text.substr(position));
                result = std::move(out);
                break;
            }
            if (rc < 0) break;
            const Match match{text, pcre2_get_ovector_pointer(data), rc};
            out.append(text.substr(position, match.start() - position));
            size_t resume = replace(match, out);
            if (resume <= match.start()) {
                // Never loop on an empty match: copy one byte and go on.
                resume = match.start() + 1;
                out.append(text.substr(match.start(), 1));
            }
            position = resume;
            if (position >= text.size()) {
                result = std::move(out);
                break;
            }
        }
        pcre2_match_data_free(data);
        return result;
    }

private:
    pcre2_code* code_ = nullptr;
    pcre2_match_context* context_ = nullptr;
};

struct Patterns {
    Pattern pair{pairPattern};
    Pattern pairValue{pairValuePattern, PCRE2_ANCHORED};
    Pattern jsonPair{jsonPairPattern};
    Pattern url{urlPattern};
    Pattern authorization{authorizationPattern};
    Pattern token{tokenPattern};
};

const Patterns& patterns()
{
    static const Patterns compiled;
    return compiled;
}

// A quoted value keeps its quotes around the mask.
void appendMaskedValue(std::string_view value, std::string& out)
{
    const char quote = value.empty() ? '\0' : value.front();
    const bool quoted = quote == '"' || quote == '\'';
    if (quoted) out.push_back(quote);
    out.append(SecretRedactor::mask);
    if (quoted && value.size() > 1 && value.back() == quote) out.push_back(quote);
}

// The values of a published port ("8080", "127.0.0.1:8080:80", "53/udp"):
// what -p means to most tools that are not asking for a password.
bool looksLikePort(std::string_view value)
{
    const size_t slash = value.find('/');
    const std::string_view spec = value.substr(0, slash);
    if (slash != std::string_view::npos) {
        const std::string_view protocol = value.substr(slash + 1);
        if (protocol != "tcp" && protocol != "udp" && protocol != "sctp") return false;
    }
    if (spec.empty() || spec.front() < '0' || spec.front() > '9') return false;
    return std::all_of(spec.begin(), spec.end(),
                       [](char c) { return (c >= '0' && c <= '9') || c == '.' || c == ':' || c == '-'; });
}

bool isLongOption(std::string_view argument) { return argument.size() > 2 && argument.substr(0, 2) == "--"; }

}  // namespace

bool SecretRedactor::isSensitiveKey(std::string_view name)
{
    const std::string lowered = AsciiText::lowercased(name);
    const std::string_view key = AsciiText::trimmed(lowered, "-");
    if (key.empty()) return false;
    if (std::find(sensitiveNames.begin(), sensitiveNames.end(), key) != sensitiveNames.end()) return true;
    for (std::string_view fragment : sensitiveFragments)
        if (key.find(fragment) != std::string_view::npos) return true;
    return key.ends_with("_key") || key.ends_with("-key");
}

std::string SecretRedactor::redact(std::string_view text)
{
    using Match = Pattern::Match;
    using Replace = std::function<size_t(const Match&, std::string&)>;
    const auto& p = patterns();
    const std::pair<const Pattern&, Replace> passes[] = {
        {p.pair,
         [&p](const Match& m, std::string& out) -> size_t {
             out.append(m.group(1));
             out.append(m.group(2));
             // Without a value, or after a name that is not sensitive, go on
             // after the "=": the value may hold a pair of its own
             // (--define=password=…).
             if (!isSensitiveKey(m.group(1))) return m.end();
             const auto length = p.pairValue.anchoredLength(m.text, m.end());
             if (!length) {
                 // The engine gave up on the value: mask all that follows.
                 out.append(mask);
                 return m.text.size();
             }
             if (*length == 0) return m.end();
             appendMaskedValue(m.text.substr(m.end(), *length), out);
             return m.end() + *length;
         }},
        {p.jsonPair,
         [](const Match& m, std::string& out) -> size_t {
             out.append(m.text.substr(m.start(), m.groupStart(3) - m.start()));
             if (isSensitiveKey(m.group(1))) appendMaskedValue(m.group(3), out);
             else out.append(m.group(3));
             return m.end();
         }},
        {p.url,
         [](const Match& m, std::string& out) -> size_t {
             out.append(m.group(1));
             out.push_back(':');
             out.append(mask);
             out.push_back('@');
             return m.end();
         }},
        {p.authorization,
         [](const Match& m, std::string& out) -> size_t {
             out.append(m.group(1));
             out.append(m.group(2));
             out.append(mask);
             return m.end();
         }},
        {p.token,
         [](const Match& m, std::string& out) -> size_t {
             out.append(mask);
             return m.end();
         }},
    };
    std::string current(text);
    for (const auto& [pattern, replace] : passes) {
        auto next = pattern.replaceAll(current, replace);
        // The engine gave up on this text: show none of it rather than a secret.
        if (!next) return std::string(mask);
        current = std::move(*next);
    }
    return current;
}

std::vector<std::string> SecretRedactor::redactArguments(const std::vector<std::string>& arguments)
{
    std::vector<std::string> result;
    result.reserve(arguments.size());
    enum class Expecting { nothing, secret, secretOrPort };
    Expecting expecting = Expecting::nothing;
    for (const auto& argument : arguments) {
        // The word after an option that takes a secret is its value, even when
        // it starts with "-" (getopt reads "--password -x1" that way); only a
        // long option is taken for the next option.
        if (expecting != Expecting::nothing && !isLongOption(argument)) {
            const bool port = expecting == Expecting::secretOrPort && looksLikePort(argument);
            result.push_back(port ? argument : std::string(mask));
            expecting = Expecting::nothing;
            continue;
        }
        expecting = Expecting::nothing;
        const bool option = !argument.empty() && argument.front() == '-';
        const bool noValue = argument.find('=') == std::string::npos;
        if (option && noValue && argument.size() >= 3 && isSensitiveKey(argument)) {
            result.push_back(argument);
            expecting = Expecting::secret;
        } else if (argument == "-p") {
            // A password to some tools, a port to many others.
            result.push_back(argument);
            expecting = Expecting::secretOrPort;
        } else {
            result.push_back(redact(argument));
        }
    }
    return result;
}

}  // namespace zentrol
