# Included from trackwire/tests; paths are relative to it.

# The JSON reader itself: both modes, its failure texts, finding places in text.
tolvena_add_test(trackwire_json_tests
  SOURCES json/reader_test.cpp json/locate_test.cpp
  LIBS trackwire
  LABEL unit
)
