#include "core/cli/ZentrolCLI.h"

#include <algorithm>
#include <limits>
#include <map>
#include <set>
#include <span>

#include "core/common/Numeric.h"
#include "core/common/UnicodeText.h"
#include "core/commands/ZentrolTimeParser.h"
#include "core/network/ports/ListeningSocket.h"

namespace zentrol {
namespace {

using Failure = Unexpected<CLIUsageError>;
using Result = Expected<CLIInvocation, CLIUsageError>;
using FlagSet = std::set<std::string, std::less<>>;
using ValueFlags = std::map<std::string, std::string, std::less<>>;

constexpr std::array<std::string_view, 3> valueFlagNames{"--at", "--from", "--to"};
constexpr std::array<std::string_view, 4> booleanFlagNames{"--processes", "--udp", "--force", "--yes"};

bool isOneOf(std::string_view text, std::span<const std::string_view> names)
{
    return std::find(names.begin(), names.end(), text) != names.end();
}

Failure fail(std::string message) { return Failure{CLIUsageError{std::move(message)}}; }

Failure unknownOption(std::string_view argument)
{
    return fail("Unknown option " + std::string(argument) + ". See zentrol --help.");
}

// Every flag given that the command does not take, reported in character order.
std::optional<CLIUsageError> checkFlags(const FlagSet& allowed, const FlagSet& booleans, const ValueFlags& values,
                                        std::string_view command)
{
    FlagSet offending;
    for (const auto& flag : booleans)
        if (!allowed.contains(flag)) offending.insert(flag);
    for (const auto& [flag, value] : values)
        if (!allowed.contains(flag)) offending.insert(flag);
    if (offending.empty()) return std::nullopt;
    return CLIUsageError{*offending.begin() + " doesn't apply to zentrol " + std::string(command) + "."};
}

std::optional<CLIUsageError> rejectExtraArguments(size_t taken, const std::vector<std::string>& rest)
{
    if (rest.size() <= taken) return std::nullopt;
    return CLIUsageError{"Unexpected argument " + rest[taken] + "."};
}

std::optional<int32_t> int32Value(std::string_view text)
{
    const auto value = Numeric::parseDecimal(text);
    if (!value || *value < std::numeric_limits<int32_t>::min() || *value > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(*value);
}

std::optional<CLITopMetric> topMetric(std::string_view word)
{
    const std::string lower = UnicodeText::lowercased(word);
    if (lower == "mem") return CLITopMetric::memory;
    return fromRawValue<CLITopMetric>(lower);
}

Expected<CLICommand, CLIUsageError> topCommand(const std::vector<std::string>& rest, bool processes)
{
    std::optional<CLITopMetric> metric;
    std::optional<int64_t> count;
    for (const auto& argument : rest) {
        if (!metric) {
            if (auto m = topMetric(argument)) {
                metric = m;
                continue;
            }
        }
        if (!count) {
            if (auto n = Numeric::parseDecimal(argument)) {
                if (*n < 1 || *n > ZentrolCLI::maxCount)
                    return fail("N must be between 1 and " + std::to_string(ZentrolCLI::maxCount) + ".");
                count = n;
                continue;
            }
        }
        return fail("Unexpected argument " + argument + ". Try zentrol top memory 5.");
    }
    return CLICommand{CLICommand::Top{metric.value_or(CLITopMetric::cpu), count.value_or(ZentrolCLI::defaultCount),
                                      processes}};
}

Expected<CLICommand, CLIUsageError> historyCommand(const ValueFlags& values, Date now, std::string_view timeZoneID)
{
    const auto read = [&](std::string_view flag) -> std::optional<Expected<Date, CLIUsageError>> {
        const auto found = values.find(flag);
        if (found == values.end()) return std::nullopt;
        if (auto date = ZentrolTimeParser::parse(found->second, now, timeZoneID)) return Expected<Date, CLIUsageError>(*date);
        return Expected<Date, CLIUsageError>(
            fail("Couldn't read the time \"" + found->second + "\". Try 14:02, yesterday 9:30 or -2h."));
    };
    if (auto at = read("--at")) {
        if (!*at) return Failure{at->error()};
        if (values.contains("--from") || values.contains("--to")) return fail("Use either --at or --from/--to.");
        return CLICommand{CLICommand::History{CLIHistoryQuery::at(**at)}};
    }
    Date from = now.addingTimeInterval(-3600);
    Date to = now;
    if (auto given = read("--from")) {
        if (!*given) return Failure{given->error()};
        from = **given;
    }
    if (auto given = read("--to")) {
        if (!*given) return Failure{given->error()};
        to = **given;
    }
    if (!(from < to)) return fail("--from must be before --to.");
    return CLICommand{CLICommand::History{CLIHistoryQuery::range(from, to)}};
}

CLITarget inspectTarget(const std::vector<std::string>& rest)
{
    if (rest.size() == 1 && !rest[0].empty())
        if (auto pid = int32Value(rest[0]); pid && *pid >= 0) return CLITarget::pid(*pid);
    std::string joined;
    for (size_t i = 0; i < rest.size(); ++i) joined += (i > 0 ? " " : "") + rest[i];
    return CLITarget::name(std::move(joined));
}

}  // namespace

const std::string& ZentrolCLI::usage()
{
    static const std::string text =
        "Usage: zentrol <command> [options] [--json]\n"
        "\n"
        "Commands:\n"
        "  status                         Health sentence and the main readings\n"
        "  top [cpu|memory|disk] [N]      Busiest apps (helpers grouped). --processes for single processes\n"
        "  port <number>                  Who is listening on a port\n"
        "  ports                          Every listening port of yours. --udp adds UDP sockets\n"
        "  projects                       Dev servers grouped by project folder\n"
        "  inspect <pid|name>             Details of one process (secrets in the command line hidden)\n"
        "  history --at <time>            What the Mac was doing at a moment (from Zentrol's history)\n"
        "  history --from <time> [--to <time>]\n"
        "                                 Summary and busiest apps over a range\n"
        "  check                          Alert rules and health. Exit 0 calm, 1 attention, 2 trouble\n"
        "  stop <pid> [--force] [--yes]   Quit a process (asks first; protected processes refused)\n"
        "\n"
        "Options:\n"
        "  --json                         Machine-readable output on stdout\n"
        "  -h, --help                     Help (zentrol help exit-codes lists the exit codes)\n"
        "  --version                      Version\n"
        "\n"
        "Times: 14:02, 2:02pm, yesterday 14:02, 2026-11-11T14:02, -30m, 2h ago, now.";
    return text;
}

const std::string& ZentrolCLI::exitCodesHelp()
{
    static const std::string text =
        "Exit codes:\n"
        "  0   Success. For check: all calm.\n"
        "  1   check: something needs attention. port, inspect, history: nothing matched.\n"
        "  2   check: the Mac is in trouble (hot, memory tight, disk full, battery low).\n"
        "  64  Usage error.\n"
        "  69  stop: refused, declined or failed.";
    return text;
}

Expected<CLIInvocation, CLIUsageError> ZentrolCLI::parse(const std::vector<std::string>& arguments, Date now,
                                                          std::string_view timeZoneID)
{
    // 1. Scan.
    std::vector<std::string> positional;
    ValueFlags values;
    FlagSet booleans;
    bool json = false, help = false, version = false, optionsEnded = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (optionsEnded) {
            positional.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--json") {
            json = true;
        } else if (argument == "-h" || argument == "--help") {
            help = true;
        } else if (argument == "--version" || argument == "-V") {
            version = true;
        } else if (argument == "-y") {
            booleans.insert("--yes");
        } else if (argument == "-f") {
            booleans.insert("--force");
        } else if (argument.starts_with("--")) {
            const size_t equals = argument.find('=');
            const std::string name = argument.substr(0, equals);
            if (isOneOf(name, valueFlagNames)) {
                if (equals != std::string::npos) {
                    values.insert_or_assign(name, argument.substr(equals + 1));
                } else if (i + 1 < arguments.size()) {
                    values.insert_or_assign(name, arguments[++i]);
                } else {
                    return fail(name + " needs a value.");
                }
            } else if (isOneOf(name, booleanFlagNames) && equals == std::string::npos) {
                booleans.insert(name);
            } else {
                return unknownOption(argument);
            }
        } else if (argument.size() >= 2 && argument.front() == '-') {
            // Negative numbers and "-:30" are arguments, not options.
            if (!Numeric::parseDecimal(argument) && !argument.starts_with("-:")) return unknownOption(argument);
            positional.push_back(argument);
        } else {
            positional.push_back(argument);
        }
    }

    const auto invocation = [&](CLICommand command) { return Result(CLIInvocation{std::move(command), json}); };

    // 2. Version, or nothing to do.
    if (positional.empty()) return invocation({version ? CLICommand{CLICommand::Version{}} : CLICommand{CLICommand::Help{}}});

    // 3. The command word.
    const std::string word = UnicodeText::lowercased(positional.front());
    const std::vector<std::string> rest(positional.begin() + 1, positional.end());
    // With --help nothing else is tested: help on the word, whatever it is.
    if (word == "help") return invocation({CLICommand::Help{rest.empty() ? std::nullopt : std::optional(rest.front())}});
    if (help) return invocation({CLICommand::Help{word}});
    if (word == "version") return invocation({CLICommand::Version{}});

    // 4. The command's flags, then its arguments.
    struct Rule {
        FlagSet allowed;
        std::optional<size_t> arguments;  // none: the command reads them itself
    };
    static const std::map<std::string, Rule, std::less<>> rules{
        {"status", {{}, 0}},
        {"top", {{"--processes"}, std::nullopt}},
        {"port", {{}, 1}},
        {"ports", {{"--udp"}, 0}},
        {"projects", {{}, 0}},
        {"inspect", {{}, std::nullopt}},
        {"history", {{"--at", "--from", "--to"}, 0}},
        {"check", {{}, 0}},
        {"stop", {{"--force", "--yes"}, 1}},
        {"kill", {{"--force", "--yes"}, 1}},
        {"quit", {{"--force", "--yes"}, 1}},
    };
    const auto rule = rules.find(word);
    if (rule == rules.end()) return fail("Unknown command " + word + ". See zentrol --help.");
    if (auto error = checkFlags(rule->second.allowed, booleans, values, word)) return Failure{*error};
    if (rule->second.arguments)
        if (auto error = rejectExtraArguments(*rule->second.arguments, rest)) return Failure{*error};

    const auto from = [&](Expected<CLICommand, CLIUsageError> command) {
        if (!command) return Result(Failure{command.error()});
        return invocation(std::move(*command));
    };
    if (word == "status") return invocation({CLICommand::Status{}});
    if (word == "projects") return invocation({CLICommand::Projects{}});
    if (word == "check") return invocation({CLICommand::Check{}});
    if (word == "ports") return invocation({CLICommand::Ports{booleans.contains("--udp")}});
    if (word == "top") return from(topCommand(rest, booleans.contains("--processes")));
    if (word == "history") return from(historyCommand(values, now, timeZoneID));
    if (word == "port") {
        if (rest.empty()) return fail("Which port? Try zentrol port 3000.");
        const auto port = PortQuery::parse(rest.front());
        if (!port) return fail(rest.front() + " isn't a port number (1–65535).");
        return invocation({CLICommand::Port{*port}});
    }
    if (word == "inspect") {
        if (rest.empty()) return fail("Which process? Try zentrol inspect 123 or zentrol inspect Safari.");
        return invocation({CLICommand::Inspect{inspectTarget(rest)}});
    }
    // stop, kill, quit
    if (rest.empty()) return fail("Which process? Try zentrol stop 4242.");
    const auto pid = int32Value(rest.front());
    if (!pid || *pid < 1) return fail("stop takes a process id (see zentrol top --processes).");
    return invocation({CLICommand::Stop{*pid, booleans.contains("--force"), booleans.contains("--yes")}});
}

bool ZentrolCLI::isAffirmative(const std::optional<std::string>& line)
{
    if (!line) return false;
    const std::string answer =
        UnicodeText::lowercased(UnicodeText::trimmed(*line, UnicodeText::Trim::whitespaceAndNewlines));
    return answer == "y" || answer == "yes";
}

}  // namespace zentrol
