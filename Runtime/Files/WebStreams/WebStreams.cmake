list(APPEND FILES_SOURCES
  # Legacy web streams: the header, the stream with its buffers and thread, the file
  # streams that unpack the data section, and the download base the streams are fed by
  ${CMAKE_CURRENT_LIST_DIR}/VezodWebStreamHeader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VezodWebStream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FileStream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WWW.cpp
)
# Its file-scope signature names match the archive header's in a batch: it compiles on its own.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/VezodWebStreamHeader.cpp PROPERTIES VEZOD_COMPILE_ALONE TRUE)
