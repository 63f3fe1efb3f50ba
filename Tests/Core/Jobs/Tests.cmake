list(APPEND CORE_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ThreadedStreamBufferTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JobQueueTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JobFenceTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BlockRangeTests.cpp
)
