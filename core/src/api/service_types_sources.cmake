# Sources of the core's service records and their conversions, relative to core/.
set(TOLVENA_CORE_SERVICE_TYPE_SOURCES
  src/api/service_types.cpp
  src/api/service_types_lenient.cpp
)
