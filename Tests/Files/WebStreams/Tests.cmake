list(APPEND FILES_ARCHIVE_TEST_SOURCES
  # The download cache (its index threads) and the entry lock
  ${CMAKE_CURRENT_LIST_DIR}/CachingManagerTests.cpp
)
if(NOT VEZOD_SANITIZE STREQUAL "thread")
  list(APPEND FILES_ARCHIVE_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/CachedVezodWebStreamTests.cpp)
endif()
