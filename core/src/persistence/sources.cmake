# Sources of the files kept between runs (state.json, settings.json, history.json), relative
# to core/.
set(TOLVENA_CORE_PERSISTENCE_SOURCES
  src/persistence/durable_file.cpp
  src/persistence/history.cpp
  src/persistence/state_and_settings.cpp
  src/persistence/store.cpp
  src/persistence/volume_writer.cpp
)
