list(APPEND FILES_ARCHIVE_TEST_SOURCES
  # The download cache and the entry lock
  ${CMAKE_CURRENT_LIST_DIR}/CachingManagerTests.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CachedVezodWebStreamTests.cpp
)
