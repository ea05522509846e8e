# Sources of the JSON reader and of the wire records read with it, relative
# to trackwire/.
set(TRACKWIRE_MODEL_SOURCES
  src/json/document.cpp
  src/json/locate.cpp
  src/json/path.cpp
  src/json/reader.cpp
  src/models/convert.cpp
  src/models/moments_read.cpp
  src/models/records_read.cpp
  src/models/transcoding_response.cpp
)
