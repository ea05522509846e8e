# Sources of the artwork and waveform stores, relative to core/.
set(TOLVENA_CORE_ARTWORK_SOURCES
  src/artwork/artwork_store.cpp
  src/artwork/cache_files.cpp
  src/artwork/public_download.cpp
  src/artwork/waveform_store.cpp
)
