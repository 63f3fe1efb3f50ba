list(APPEND CORE_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/TLSFTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PaddedBlockHeaderTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DynamicHeapAllocatorTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VezodDefaultAllocatorTests.cpp
)
