list(APPEND CORE_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Atomic128Tests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AtomicStackTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AtomicQueueTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GrowingRingbufferTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MultiWriterSingleReaderAtomicCircularBufferTests.cpp
)
