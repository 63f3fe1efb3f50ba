list(APPEND CORE_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/BucketAllocatorTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DualThreadAllocatorTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HeapArenaTests.cpp
)
