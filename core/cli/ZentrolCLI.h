#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/cli/CLICommand.h"
#include "core/common/Date.h"
#include "core/common/Expected.h"

namespace zentrol {

// A mistake in the arguments: one sentence for the user.
struct CLIUsageError {
    std::string message;

    const std::string& description() const { return message; }
    friend bool operator==(const CLIUsageError&, const CLIUsageError&) = default;
};

// Everything the program decides about its arguments. Pure: no terminal,
// clock, environment or files.
struct ZentrolCLI {
    static constexpr std::string_view commandName = "zentrol";
    static constexpr int64_t maxCount = 100;
    static constexpr int64_t defaultCount = 10;
    static const std::string& usage();
    static const std::string& exitCodesHelp();

    // The arguments without the program's name. Clock times and dates of the
    // history command are read against `now` in the time zone `timeZoneID`.
    static Expected<CLIInvocation, CLIUsageError> parse(const std::vector<std::string>& arguments, Date now,
                                                        std::string_view timeZoneID);

    // A line typed at a yes/no question (none at the end of input): "y" or
    // "yes" in any case, with space around it, is yes; anything else is no.
    static bool isAffirmative(const std::optional<std::string>& line);
};

}  // namespace zentrol
