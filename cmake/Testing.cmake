# A GoogleTest executable whose cases CTest lists one by one, with one label
# ("unit", "integration" or "concurrency") so that suites can be picked apart.
# Concurrency suites also run under ThreadSanitizer.
function(tolvena_add_test name)
  cmake_parse_arguments(ARG "" "LABEL" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  tolvena_warnings(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS ${ARG_LABEL})
endfunction()
