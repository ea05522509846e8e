# Included from core/tests; paths are relative to it.
tolvena_add_test(core_service_type_tests
  SOURCES api/service_types_test.cpp api/playlists_test.cpp
  LIBS tolvena_core tolvena_pal_testing trackwire_model_samples
  LABEL unit
)
