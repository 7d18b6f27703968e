#pragma once

#include <gtest/gtest.h>

#include <source_location>
#include <stdexcept>
#include <string>

namespace zentrol::test {

// Thrown by `found` when a lookup found nothing. GoogleTest catches it and
// ends the test there, from whichever helper the test called.
struct NotFound : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What a lookup found (a widget, a window, a row): a reference to it, or the
// end of the test when it found nothing. The failure names `what` at the
// lookup's line, and the test stops there instead of using a null pointer,
// which would crash the program and lose every test after it; the program
// goes on with the next test. For a test's own code and the helpers it
// calls, not for code the event loop runs (a timer's function), which
// can't pass an exception on.
template <class T>
T& found(T* pointer, const std::string& what, std::source_location where = std::source_location::current())
{
    if (!pointer) {
        ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line())) << "found no " << what;
        throw NotFound("found no " + what);
    }
    return *pointer;
}

}  // namespace zentrol::test
