# The build type's flags (optimisation, debug information, NDEBUG) apply to
# the code under test only. Test code (targets with ZENTROL_TEST_CODE set)
# compiles with one fixed command in every build: it needs neither
# optimisation nor debug information, and since its objects are then the
# same in the normal and the sanitizer build, the second build takes them
# from the compiler cache.
string(TOUPPER "${CMAKE_BUILD_TYPE}" _config)
separate_arguments(_code_flags UNIX_COMMAND "${CMAKE_CXX_FLAGS_${_config}}")
set(CMAKE_CXX_FLAGS_${_config} "")
set(_test_flags -O0 -g0)
add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:$<IF:$<BOOL:$<TARGET_PROPERTY:ZENTROL_TEST_CODE>>,${_test_flags},${_code_flags}>>")
add_compile_definitions("$<$<BOOL:$<TARGET_PROPERTY:ZENTROL_TEST_CODE>>:NDEBUG;QT_NO_DEBUG>")

# Warnings and sanitizers shared by every target of ours.
add_library(zentrol_warnings INTERFACE)
target_compile_options(zentrol_warnings INTERFACE
  -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers
  # GCC 12 reports std::variant and std::optional members as maybe-uninitialized falsely.
  $<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized>)
if(ZENTROL_WERROR)
  target_compile_options(zentrol_warnings INTERFACE -Werror)
endif()
# lld links the many large programs (the app, the tests) several times
# faster than the system linker. The command-line program keeps the system
# linker (ZENTROL_SYSTEM_LINKER): its start-up depends on how that linker
# picks between archives and shared libraries and packs relocations.
find_program(ZENTROL_LLD ld.lld)
option(ZENTROL_USE_LLD "Link with lld where it is installed" ON)
if(ZENTROL_USE_LLD AND ZENTROL_LLD)
  target_link_options(zentrol_warnings INTERFACE
    "$<$<NOT:$<BOOL:$<TARGET_PROPERTY:ZENTROL_SYSTEM_LINKER>>>:-fuse-ld=lld>")
endif()
if(ZENTROL_SANITIZE)
  # Test code (targets with ZENTROL_TEST_CODE set) links the runtime but is not
  # instrumented itself: the code under test is, and that halves build time.
  target_compile_options(zentrol_warnings INTERFACE
    "$<$<NOT:$<BOOL:$<TARGET_PROPERTY:ZENTROL_TEST_CODE>>>:-fsanitize=address,undefined;-fno-sanitize-recover=undefined;-fno-omit-frame-pointer>")
  target_link_options(zentrol_warnings INTERFACE -fsanitize=address,undefined)
  # The checks' data carries millions of relocations that a position-
  # independent program applies at every start (a third of a second for each
  # test); linked at a fixed address, the linker resolves them once.
  target_link_options(zentrol_warnings INTERFACE -no-pie)
endif()
if(ZENTROL_FUZZ)
  # Coverage for libFuzzer everywhere; only the fuzz targets link its main.
  target_compile_options(zentrol_warnings INTERFACE
    -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(zentrol_warnings INTERFACE -fsanitize=address,undefined)
endif()

# Everything above core/ includes from the top of the tree; the layers of
# core/ see only what they may use (core/CMakeLists.txt).
add_library(zentrol_options INTERFACE)
target_link_libraries(zentrol_options INTERFACE zentrol_warnings)
target_include_directories(zentrol_options INTERFACE ${CMAKE_SOURCE_DIR})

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
# The layers of core above common and the libraries above them compile with
# one set of flags and definitions, so GCC can use common's header for all
# of them instead of building one each. Other compilers, whose checks of a
# reused header differ, build one each as before.
function(zentrol_share_precompiled TARGET)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_precompile_headers(${TARGET} REUSE_FROM zentrol_core_common)
  else()
    zentrol_precompile(${TARGET})
  endif()
endfunction()

# Qt targets: moc runs only where Qt is used, and the Qt headers every view
# includes are parsed once per target.
set(ZENTROL_QT_PCH_HEADERS <QtCore/QObject> <QtCore/QString> <QtCore/QTimer> <QtGui/QColor> <QtGui/QFont>
  <QtGui/QPainter> <QtGui/QPainterPath> <QtWidgets/QWidget>)
function(zentrol_qt_target TARGET)
  set_target_properties(${TARGET} PROPERTIES AUTOMOC ON)
  zentrol_precompile(${TARGET} ${ZENTROL_QT_PCH_HEADERS} ${ARGN})
endfunction()
