list(APPEND OBJECTS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/CacheReaderBase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CacheWriterBase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CachedReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CachedWriter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MemoryCacheReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MathSerialization.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MemoryCacheWriter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MemoryCacherReadBlocks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PPtrTransfer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StreamedBinaryRead.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StreamedBinaryWrite.cpp
)
