# Included from core/tests; paths are relative to it. The artwork and
# waveform stores download from an HTTPS server on loopback.
tolvena_add_test(core_artwork_tests
  SOURCES artwork/artwork_store_test.cpp artwork/waveform_store_test.cpp
  LIBS tolvena_core tolvena_pal_testing trackwire_testing
  LABEL integration
)
target_include_directories(core_artwork_tests PRIVATE support)
