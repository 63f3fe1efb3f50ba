list(APPEND CORE_TEST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/MutexTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlatformSemaphoreTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ThreadTests.cpp
)
