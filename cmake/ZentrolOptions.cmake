# Warnings and sanitizers shared by every target of ours.
add_library(zentrol_options INTERFACE)
target_compile_options(zentrol_options INTERFACE
  -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers
  # GCC 12 reports std::variant and std::optional members as maybe-uninitialized falsely.
  $<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized>)
target_include_directories(zentrol_options INTERFACE ${CMAKE_SOURCE_DIR})
if(ZENTROL_SANITIZE)
  # Test code (targets with ZENTROL_TEST_CODE set) links the runtime but is not
  # instrumented itself: the code under test is, and that halves build time.
  target_compile_options(zentrol_options INTERFACE
    "$<$<NOT:$<BOOL:$<TARGET_PROPERTY:ZENTROL_TEST_CODE>>>:-fsanitize=address,undefined;-fno-sanitize-recover=undefined>"
    -fno-omit-frame-pointer)
  target_link_options(zentrol_options INTERFACE -fsanitize=address,undefined)
endif()

# Adds every source under DIR (recursively) to TARGET; new files need no CMake edit.
function(zentrol_glob_sources TARGET DIR)
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS "${DIR}/*.cpp" "${DIR}/*.c")
  target_sources(${TARGET} PRIVATE ${_srcs})
endfunction()

# Precompiled headers: nlohmann-json, fmt and GoogleTest dominate compile
# time, so each large target parses them once.
set(ZENTROL_PCH_HEADERS
  <algorithm> <array> <cstdint> <functional> <map> <memory> <optional> <set> <string> <string_view>
  <unordered_map> <variant> <vector> <nlohmann/json.hpp> <fmt/format.h>)
function(zentrol_precompile TARGET)
  target_precompile_headers(${TARGET} PRIVATE ${ZENTROL_PCH_HEADERS} ${ARGN})
endfunction()
