# Sources of the wire records and their readers, relative to trackwire/.
set(TRACKWIRE_MODEL_SOURCES
  src/models/convert.cpp
  src/models/document.cpp
  src/models/locate.cpp
  src/models/path.cpp
  src/models/reader.cpp
  src/models/records_read.cpp
  src/models/transcoding_response.cpp
)
