# Sources of the artwork store, relative to core/.
set(TOLVENA_CORE_ARTWORK_SOURCES
  src/artwork/artwork_files.cpp
  src/artwork/artwork_store.cpp
)
