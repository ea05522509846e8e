# Included from core/tests; paths are relative to it.
tolvena_add_test(core_record_tests
  SOURCES api/records_test.cpp api/playlists_test.cpp
  LIBS tolvena_core tolvena_pal_testing trackwire_model_samples
  LABEL unit
)
