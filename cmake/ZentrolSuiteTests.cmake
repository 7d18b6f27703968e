# Read by ctest (through a test folder's TEST_INCLUDE_FILES): one test per
# GoogleTest suite of _program, each suite run in one process, leaving out
# the tests _exclude names (a GoogleTest filter; they are listed one by one
# elsewhere). Set: _program, _exclude, _environment.
if(NOT EXISTS "${_program}")
  add_test("${_program}_NOT_BUILT" "${_program}")
  return()
endif()
set(_filter "")
if(_exclude)
  set(_filter "-${_exclude}")
endif()
execute_process(COMMAND "${_program}" --gtest_list_tests "--gtest_filter=*${_filter}"
  OUTPUT_VARIABLE _listing RESULT_VARIABLE _result TIMEOUT 60)
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "${_program} could not list its tests (${_result}):\n${_listing}")
endif()
string(REPLACE "\n" ";" _lines "${_listing}")
foreach(_line IN LISTS _lines)
  # "Suite." or "Prefix/Suite/0.  # TypeParam = …"; test lines are indented.
  if(_line MATCHES "^([^ #][^ ]*)\\.( |$)")
    set(_suite "${CMAKE_MATCH_1}")
    add_test("${_suite}.*" "${_program}" "--gtest_filter=${_suite}.*${_filter}")
    # A suite runs all its tests in one process: the composed app's take
    # over four minutes together in the sanitizer build on a busy machine.
    set_tests_properties("${_suite}.*" PROPERTIES ENVIRONMENT "${_environment}" TIMEOUT 900)
  endif()
endforeach()
