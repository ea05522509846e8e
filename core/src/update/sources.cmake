# Sources of the update check and its view model, relative to core/.
set(TOLVENA_CORE_UPDATE_SOURCES
  src/update/check.cpp
  src/update/manifest.cpp
  src/update/version.cpp
  src/viewmodel/update.cpp
)
