# Included from trackwire/tests; paths are relative to it.

# Realistic service answers, shared with the core's record tests and the benchmark.
add_library(trackwire_model_samples INTERFACE)
target_include_directories(trackwire_model_samples INTERFACE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(trackwire_model_samples INTERFACE Boost::json)

tolvena_add_test(trackwire_model_tests
  SOURCES models/json_test.cpp models/track_test.cpp models/collections_test.cpp
          models/moments_test.cpp
  LIBS trackwire trackwire_model_samples
  LABEL unit
)
