# Included from core/tests; paths are relative to it. The view-model tests
# fetch the manifest from an HTTPS server on loopback.
tolvena_add_test(core_update_tests
  SOURCES update/manifest_test.cpp update/update_view_model_test.cpp
  LIBS tolvena_core tolvena_pal_testing trackwire_testing
  LABEL integration
)
target_include_directories(core_update_tests PRIVATE support)
