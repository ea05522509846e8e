# Sources of the core's service records and their conversions, relative to core/.
set(TOLVENA_CORE_RECORD_SOURCES
  src/api/records.cpp
  src/api/records_lenient.cpp
)
