# Sources of the wire records and their readers, relative to trackwire/.
set(TRACKWIRE_MODEL_SOURCES
)
