# Unity builds: the app's, the UI kit's, the widget's, the tests' and the
# benchmarks' sources compile in batches, which parse the shared headers and
# instantiate the shared templates once per batch instead of once per file;
# a cold build on two cores takes far less time.
#
# The libraries the command-line program links (core, platform, services,
# cli, helper) stay one object per file in the normal build: the program
# links their archives member by member, and a batch would bring in
# libraries it must not load at start. The sanitizer and fuzz builds link it
# as usual, so there they compile in batches too.
#
# A batch is one translation unit: file-local names of files in one batch
# meet. A clash fails to compile; a file whose helper shares a name with a
# neighbour's (even with other parameters) stays apart, listed in
# unity-apart.txt, so that no call can bind to the neighbour's helper.
option(ZENTROL_UNITY_BUILD "Compile the app, UI kit, widget, tests and benchmarks in batches" ON)
if(NOT ZENTROL_UNITY_BUILD)
  return()
endif()

set(_unity_dirs platform/desktop HalvoraUI HalvoraUpdates Zentrol widgets tests bench)
if(ZENTROL_SANITIZE OR ZENTROL_FUZZ)
  list(APPEND _unity_dirs core platform services cli helper)
endif()
set(_present "")
get_property(_known DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY SUBDIRECTORIES)
foreach(dir IN LISTS _unity_dirs)
  set(dir ${CMAKE_SOURCE_DIR}/${dir})
  if(NOT dir IN_LIST _known)
    continue()
  endif()
  list(APPEND _present ${dir})
  get_property(_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS _targets)
    get_target_property(_type ${target} TYPE)
    if(_type MATCHES "^(EXECUTABLE|STATIC_LIBRARY)$")
      set_target_properties(${target} PROPERTIES UNITY_BUILD ON)
    endif()
  endforeach()
endforeach()

file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/unity-apart.txt _apart REGEX "^[^#]")
list(TRANSFORM _apart PREPEND ${CMAKE_SOURCE_DIR}/)
set_source_files_properties(${_apart} DIRECTORY ${_present} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
