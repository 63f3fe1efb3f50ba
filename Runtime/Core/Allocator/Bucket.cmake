list(APPEND CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/BucketAllocator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DualThreadAllocator.cpp
)
