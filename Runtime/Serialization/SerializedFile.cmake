list(APPEND SERIALIZATION_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/SerializedFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SerializedFileObjects.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SerializedFileOpen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SerializedFileTolerantRead.cpp
)
