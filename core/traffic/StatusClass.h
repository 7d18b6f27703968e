#pragma once

#include <array>
#include <string_view>

#include "core/common/EnumRaw.h"

namespace zentrol {

// The class of a flow's outcome.
enum class StatusClass { pending, informational, success, redirect, clientError, serverError, failed };

constexpr std::string_view rawValue(StatusClass value)
{
    switch (value) {
    case StatusClass::pending: return "pending";
    case StatusClass::informational: return "informational";
    case StatusClass::success: return "success";
    case StatusClass::redirect: return "redirect";
    case StatusClass::clientError: return "clientError";
    case StatusClass::serverError: return "serverError";
    case StatusClass::failed: return "failed";
    }
    return "pending";
}

constexpr std::string_view title(StatusClass value)
{
    switch (value) {
    case StatusClass::pending: return "Pending";
    case StatusClass::informational: return "1xx";
    case StatusClass::success: return "2xx";
    case StatusClass::redirect: return "3xx";
    case StatusClass::clientError: return "4xx";
    case StatusClass::serverError: return "5xx";
    case StatusClass::failed: return "Failed";
    }
    return "Pending";
}

template <>
struct EnumCases<StatusClass> {
    static constexpr std::array all{StatusClass::pending,     StatusClass::informational, StatusClass::success,
                                    StatusClass::redirect,    StatusClass::clientError,   StatusClass::serverError,
                                    StatusClass::failed};
};

}  // namespace zentrol
