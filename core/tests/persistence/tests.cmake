# Included from core/tests; paths are relative to it.
tolvena_add_test(core_persistence_tests
  SOURCES persistence/state_and_settings_test.cpp persistence/store_test.cpp persistence/crash_test.cpp
    persistence/volume_writer_test.cpp
  LIBS tolvena_core tolvena_pal_testing
  LABEL unit
)
