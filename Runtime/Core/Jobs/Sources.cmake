list(APPEND CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../Threads/ThreadedStreamBuffer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JobQueue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JobFence.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JobBatchDispatcher.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BlockRange.cpp
)
