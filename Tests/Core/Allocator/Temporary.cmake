list(APPEND CORE_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/StackAllocatorTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TLSAllocatorTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ThreadsafeLinearAllocatorTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DebugAllocatorTests.cpp
)
