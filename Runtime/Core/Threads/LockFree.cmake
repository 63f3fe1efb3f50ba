list(APPEND CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AtomicStack.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AtomicQueue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConcurrentStack.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GrowingRingbuffer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MultiWriterSingleReaderAtomicCircularBuffer.cpp
)
