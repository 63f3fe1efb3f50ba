list(APPEND TRANSFER_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/CachedReaderTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CachedWriterTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MathSerializationTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MemoryCacheReaderTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MemoryCacheWriterTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MemoryCacherReadBlocksTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StreamedBinaryReadTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StreamedBinaryWriteTests.cpp
)
